#!/usr/bin/python3
"""A stand-in gallery service for the tests, written from the wire format alone.

It speaks HTTPS on 127.0.0.1 with a certificate from a test CA that it makes at start-up, issues
single-use challenges, checks every signed request on its own (the WKID is recomputed from the key
and the device tag, the Ed25519 signature is verified over the exact request message), keeps a log of
every request, answers seeded replies (pages, later listings and the like) and can be scripted to fail.
It also acts on its content: a posted note is kept only when its public signature footer verifies,
coins, comments, follows and blocks change the notes and rooms, only a note's poster may remove it,
and the account link verifies every history signature under the key it names.

Usage: gallery_service.py --dir FOLDER [--lifetime SECONDS] [--stdin-lifeline] [--name HOST]...

Every --name is written into the certificate beside 127.0.0.1 and localhost, so that a client which
resolves its configured host names to 127.0.0.1 reaches this service with host-name checks on.

The folder receives ca.pem (the CA the client must trust) and, once the socket listens, a file "port"
holding the port number, which is also printed as the first line of output. The service stops by itself
after the lifetime, on POST /_control/shutdown, or (with --stdin-lifeline) when its standard input
closes, so that it never outlives the test that started it.

Control routes (outside the gallery prefix, JSON bodies):
  POST /_control/seed      {"method": "GET", "path": "/gallery/home", "status": 200,
                            "content_type": "text/html", "body": "..."}   reply for a path without query
  POST /_control/script    {"prefix": "/pelmora/api/auth/challenge", "method": "GET" (optional),
                            "status": 503, "body": "busy", "times": 1, "drop": false,
                            "delay": 0.0, "cut": false, "trickle": 0.0}
                           the next matching requests get this reply instead (drop: close without reply;
                           delay: seconds before the reply; cut: the body stops half-way under its full
                           Content-Length; trickle: seconds between single bytes of the body)
  POST /_control/pace      {"prefix": "/pelmora/api/wickmeres/n1/coins", "method": "POST" (optional),
                            "times": 1, "delay": 0.0, "trickle": 0.0, "stall": 0.0}
                           the next matching requests are answered as usual (the service acts on them),
                           but the reply comes late, trickles in byte by byte, or (stall) never comes:
                           the connection is held unanswered until the client closes it, at most
                           that many seconds
  POST /_control/gallery   the gallery's content, from which listings, rooms and comments are answered:
                           {"notes": [{"id", "title", "description", "author", "creator_wkid", "root",
                                       "note", "updated", "coins", "views", "spinoffs", "preview" (Base64
                                       or "generate"), "fingerprint", "locked", "channel"}],
                            "profiles": {fingerprint: {"name", "bio", "views", "coins", "followers",
                                                       "extra", "following", "blocked", "avatar"}},
                            "comments": {note id: [{"author", "text", "time", "drawing" (Base64)}]}}
  POST /_control/demo      a seeded demo gallery: {"notes": 13, "own": fingerprint (optional)}
  POST /_control/release   {"tag": "Ver-0.1.59", "assets": ["name", ...]} or {"raw": "...", "status": 200}:
                           the reply of the release query
  POST /_control/file      {"id": "n1", "hex": "..."}: the note file GET /api/wickmeres/n1/file answers
  GET  /_control/log       every request so far, as a JSON list
  POST /_control/clear     forget the log, the seeds and the scripts
  POST /_control/shutdown
"""

import argparse
import base64
import datetime
import hashlib
import http.server
import io
import json
import math
import os
import random
import re
import secrets
import select
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

import nacl.exceptions
import nacl.signing
from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID
import ipaddress

PREFIX = "/pelmora"
UPLOAD_PATH = "/api/wickmeres"
CHALLENGE_PATH = "/api/auth/challenge"
# Deployment constants shared with the client.
REQUEST_LABEL = b"tamberlino.gallery-request.v1"
IDENTITY_ID_LABEL = b"tamberlino.identity-id.v1\x00"

CHALLENGE_LIFETIME = 120.0
MAX_BODY = 68157440
LOGGED_BODY = 4194304  # enough for a drawn comment and a small posted note
MAX_LIFETIME = 900

UPPER_HEX = re.compile(r"[0-9A-F]+\Z")


def derive_wkid(public_key, device_tag):
    digest = hashlib.sha256(IDENTITY_ID_LABEL + public_key + device_tag).digest()
    return digest[:8].hex().upper()


def needs_signature(method, path):
    path_part = path.split("?", 1)[0]
    if method == "DELETE":
        return True
    return method == "POST" and path_part != UPLOAD_PATH


def make_certificates(folder, names=()):
    """A throw-away CA and a server certificate for 127.0.0.1, localhost and the given names."""
    now = datetime.datetime.now(datetime.timezone.utc)
    ca_key = ec.generate_private_key(ec.SECP256R1())
    ca_name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "Tamberlino test CA")])
    ca_cert = (
        x509.CertificateBuilder()
        .subject_name(ca_name)
        .issuer_name(ca_name)
        .public_key(ca_key.public_key())
        .serial_number(x509.random_serial_number())
        .not_valid_before(now - datetime.timedelta(minutes=5))
        .not_valid_after(now + datetime.timedelta(days=1))
        .add_extension(x509.BasicConstraints(ca=True, path_length=0), critical=True)
        .add_extension(
            x509.KeyUsage(digital_signature=True, content_commitment=False, key_encipherment=False,
                          data_encipherment=False, key_agreement=False, key_cert_sign=True, crl_sign=True,
                          encipher_only=False, decipher_only=False),
            critical=True)
        .add_extension(x509.SubjectKeyIdentifier.from_public_key(ca_key.public_key()), critical=False)
        .sign(ca_key, hashes.SHA256())
    )
    server_key = ec.generate_private_key(ec.SECP256R1())
    server_cert = (
        x509.CertificateBuilder()
        .subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "127.0.0.1")]))
        .issuer_name(ca_name)
        .public_key(server_key.public_key())
        .serial_number(x509.random_serial_number())
        .not_valid_before(now - datetime.timedelta(minutes=5))
        .not_valid_after(now + datetime.timedelta(days=1))
        .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
        .add_extension(
            x509.SubjectAlternativeName([x509.IPAddress(ipaddress.ip_address("127.0.0.1")),
                                         x509.DNSName("localhost")] + [x509.DNSName(n) for n in names]),
            critical=False)
        .add_extension(x509.ExtendedKeyUsage([x509.oid.ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
        .add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(ca_key.public_key()), critical=False)
        .sign(ca_key, hashes.SHA256())
    )
    ca_path = os.path.join(folder, "ca.pem")
    cert_path = os.path.join(folder, "server.pem")
    key_path = os.path.join(folder, "server.key")
    with open(ca_path, "wb") as f:
        f.write(ca_cert.public_bytes(serialization.Encoding.PEM))
    with open(cert_path, "wb") as f:
        f.write(server_cert.public_bytes(serialization.Encoding.PEM))
    with open(key_path, "wb") as f:
        f.write(server_key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                         serialization.NoEncryption()))
    return cert_path, key_path


def empty_content():
    return {"notes": [], "profiles": {}, "comments": {}}


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.challenges = {}  # challenge text as sent -> expiry time
        self.log = []
        self.seeds = {}  # (method, path part) -> (status, content type, body bytes)
        self.scripts = []
        self.content = empty_content()
        self.release = None  # (status, body bytes) of the release query
        self.files = {}  # note id -> the note file's bytes, downloaded by /file and added by uploads

    def issue_challenge(self):
        text = secrets.token_hex(32)  # lower case, as a service may well send it
        with self.lock:
            now = time.monotonic()
            self.challenges = {k: v for k, v in self.challenges.items() if v > now}
            self.challenges[text] = now + CHALLENGE_LIFETIME
        return text

    def take_challenge(self, text):
        """True once for a challenge this service issued and that has not expired."""
        with self.lock:
            expiry = self.challenges.pop(text, None)
        return expiry is not None and expiry > time.monotonic()

    def take_script(self, method, path):
        with self.lock:
            for script in self.scripts:
                if script["times"] <= 0:
                    continue
                if script.get("method") not in (None, method):
                    continue
                if not path.startswith(script.get("prefix", "")):
                    continue
                script["times"] -= 1
                return dict(script)
        return None


STATE = State()

# ---- paced replies: the request is served as usual and only its reply is slowed or withheld

PACES = []  # under STATE.lock, like the scripts


def take_pace(method, path):
    with STATE.lock:
        for pace in PACES:
            if pace["times"] > 0 and pace.get("method") in (None, method) and path.startswith(pace["prefix"]):
                pace["times"] -= 1
                return dict(pace)
    return None


def hold_unanswered(connection, seconds):
    """Keeps a request without any reply until the client closes the connection or time runs out."""
    deadline = time.monotonic() + min(seconds, 60.0)
    while time.monotonic() < deadline:
        try:
            readable, _, _ = select.select([connection], [], [], 0.1)
            if readable and not connection.recv(1):
                return
        except (OSError, ValueError):
            return


def verify_signed(method, service_path, headers, body):
    """Returns None when the request is properly signed, else the reason it is refused."""
    fields = {}
    for name in ("X-WKNX-Nonce", "X-WKNX-WKID", "X-WKNX-Key", "X-WKNX-Device", "X-WKNX-Signature"):
        values = headers.get_all(name) or []
        if len(values) != 1:
            return "missing or repeated " + name
        fields[name] = values[0]
    nonce_text = fields["X-WKNX-Nonce"]
    # The challenge is single-use whatever the outcome, so a refused request cannot be retried.
    if not STATE.take_challenge(nonce_text):
        return "unknown, used or expired challenge"
    for name, digits in (("X-WKNX-WKID", 16), ("X-WKNX-Key", 64), ("X-WKNX-Device", 32), ("X-WKNX-Signature", 128)):
        if len(fields[name]) != digits or not UPPER_HEX.match(fields[name]):
            return name + " is not " + str(digits) + " upper-case hex digits"
    public_key = bytes.fromhex(fields["X-WKNX-Key"])
    device_tag = bytes.fromhex(fields["X-WKNX-Device"])
    if derive_wkid(public_key, device_tag) != fields["X-WKNX-WKID"]:
        return "WKID does not match the key"
    message = b"\x00".join([REQUEST_LABEL, method.encode("latin-1"), service_path.encode("latin-1"),
                            bytes.fromhex(nonce_text), fields["X-WKNX-WKID"].encode("ascii"), body])
    try:
        nacl.signing.VerifyKey(public_key).verify(message, bytes.fromhex(fields["X-WKNX-Signature"]))
    except (nacl.exceptions.BadSignatureError, ValueError):
        return "signature does not verify"
    return None


# ---- gallery content: listings, creator rooms and comments, answered from STATE.content

PAGE_SIZE = 6
LISTING_PATH = "/api/wickmeres"
PROFILE_PREFIX = "/api/profiles/"
COMMENTS_SUFFIX = "/comments"


def form_encode(text):
    return urllib.parse.quote(str(text), safe="-._~")


def flag(value):
    return "1" if value else "0"


def gallery_row(note):
    """One listing or UPLOADS row: 12 fields, 13 with a fingerprint, 14 with the lock flag."""
    fields = [note["id"], form_encode(note.get("title", "")), form_encode(note.get("description", "")),
              form_encode(note.get("author", "")), note.get("creator_wkid", ""), note.get("root", ""),
              note.get("note", ""), str(note.get("updated", 0)), str(note.get("coins", 0)),
              str(note.get("views", 0)), flag(note.get("spinoffs", True)), note.get("preview", "")]
    if "fingerprint" in note or "locked" in note:
        fields.append(note.get("fingerprint", ""))
    if "locked" in note:
        fields.append(flag(note["locked"]))
    return "\t".join(fields)


def page_number(query):
    try:
        return max(0, int(query.get("page", ["0"])[0]))
    except ValueError:
        return 0


def listing_reply(query):
    with STATE.lock:
        notes = list(STATE.content["notes"])
    channel = query.get("channel", [""])[0]
    if channel:
        notes = [n for n in notes if n.get("channel") == channel]
    key = "coins" if query.get("sort", ["recent"])[0] == "popular" else "updated"
    notes.sort(key=lambda n: n.get(key, 0), reverse=True)
    page = page_number(query)
    rows = notes[page * PAGE_SIZE:(page + 1) * PAGE_SIZE]
    return "TOTAL\t%d\n" % len(notes) + "".join(gallery_row(n) + "\n" for n in rows)


def profile_reply(fingerprint, query):
    with STATE.lock:
        profile = STATE.content["profiles"].get(fingerprint)
        notes = [n for n in STATE.content["notes"] if n.get("fingerprint") == fingerprint]
    if profile is None:
        return None
    notes.sort(key=lambda n: n.get("updated", 0), reverse=True)
    page = page_number(query)
    fields = ["PROFILE", form_encode(profile.get("name", "")), form_encode(profile.get("bio", "")),
              str(len(notes)), str(profile.get("views", 0)), str(profile.get("coins", 0)),
              str(profile.get("followers", 0)), str(profile.get("extra", 0)), flag(profile.get("following")),
              flag(profile.get("blocked")), profile.get("avatar", "")]
    rows = notes[page * PAGE_SIZE:(page + 1) * PAGE_SIZE]
    return "\t".join(fields) + "\nUPLOADS\t\n" + "".join(gallery_row(n) + "\n" for n in rows)


def comments_reply(note_id):
    with STATE.lock:
        comments = list(STATE.content["comments"].get(note_id, []))
    lines = ["AUTHOR\tTEXT\tTIME\tDRAWING"]
    for c in comments:
        lines.append("\t".join([form_encode(c.get("author", "")), form_encode(c.get("text", "")),
                                str(c.get("time", 0)), c.get("drawing", "")]))
    return "\n".join(lines) + "\n"


def content_route(method, service_path):
    """The reply of a content route, or None when the path is not one."""
    if method != "GET":
        return None
    path_part, _, query_text = service_path.partition("?")
    query = urllib.parse.parse_qs(query_text)
    if path_part == LISTING_PATH:
        return 200, listing_reply(query), "text/plain"
    if path_part.startswith(PROFILE_PREFIX):
        body = profile_reply(path_part[len(PROFILE_PREFIX):], query)
        return None if body is None else (200, body, "text/plain")
    if path_part.startswith(LISTING_PATH + "/") and path_part.endswith(COMMENTS_SUFFIX):
        note_id = path_part[len(LISTING_PATH) + 1:-len(COMMENTS_SUFFIX)]
        return 200, comments_reply(note_id), "text/plain"
    return None


def preview_png(seed, width=320, height=180):
    """A small drawn picture, different for every seed: sky, hills and a sun."""
    from PIL import Image, ImageDraw
    rng = random.Random(seed)
    sky = (rng.randrange(120, 220), rng.randrange(160, 230), 255)
    image = Image.new("RGB", (width, height), sky)
    draw = ImageDraw.Draw(image)
    sun = rng.randrange(40, width - 40)
    draw.ellipse([sun - 22, 20, sun + 22, 64], fill=(255, 214, 64))
    for layer in range(3):
        green = (40 + 40 * layer, 150 - 25 * layer + rng.randrange(0, 40), 50)
        top = height // 2 + 18 * layer
        points = [(0, height)] + [(x, top + rng.randrange(-20, 20)) for x in range(0, width + 40, 40)] + \
                 [(width, height)]
        draw.polygon(points, fill=green)
    out = io.BytesIO()
    image.save(out, "PNG")
    return base64.b64encode(out.getvalue()).decode("ascii")


def drawing_base64(seed):
    """A 640 x 360 one-byte-a-pixel comment drawing: a wavy line and a circle."""
    pixels = bytearray(640 * 360)
    for x in range(40, 600):
        y = int(180 + 80 * math.sin((x + seed) / 45.0))
        for dy in range(-3, 4):
            pixels[(y + dy) * 640 + x] = 1
    for angle in range(0, 360):
        x = int(480 + 60 * math.cos(math.radians(angle)))
        y = int(110 + 60 * math.sin(math.radians(angle)))
        for d in range(-2, 3):
            pixels[(y + d) * 640 + x] = 1
    return base64.b64encode(bytes(pixels)).decode("ascii")


def demo_content(count, own):
    names = ["Mira", "Odo", "Pell", "Quin", "Rhea", "Sol"]
    titles = ["Hills at dawn", "Bouncing ball", "Walk cycle", "Rain", "Flip book", "Lantern", "Kite"]
    creators = ["%064x" % (0xC0FFEE + i) for i in range(len(names))]
    if own:
        creators[0] = own
    notes = []
    for i in range(count):
        creator = i % len(names)
        notes.append({"id": "n%04d" % i, "title": titles[i % len(titles)] + " " + str(i + 1),
                      "description": "A short loop", "author": names[creator],
                      "creator_wkid": "%016X" % (0xABC0 + creator), "root": "%016X" % (0x1000 + i),
                      "note": "%016X" % (0x2000 + i), "updated": 1700000000 + 3600 * i, "coins": (i * 7) % 23,
                      "views": 10 * i, "spinoffs": i % 3 != 0, "preview": preview_png(i),
                      "fingerprint": creators[creator], "locked": i % 4 == 1,
                      "channel": "art" if i % 2 == 0 else "music"})
    profiles = {}
    for i, name in enumerate(names):
        profiles[creators[i]] = {"name": name, "bio": "Draws " + titles[i].lower() + " every day",
                                 "views": 100 * (i + 1), "coins": 5 * i, "followers": 3 * i, "extra": 1,
                                 "following": i % 2 == 1, "blocked": False,
                                 "avatar": preview_png(1000 + i, 96, 96)}
    comments = {"n%04d" % i: [{"author": "Odo", "text": "Lovely loop! The timing on the bounce is just right.",
                               "time": 1700000500},
                              {"author": "Rhea", "text": "Here is a doodle for you", "time": 1700000900,
                               "drawing": drawing_base64(i)}] for i in range(count)}
    return {"notes": notes, "profiles": profiles, "comments": comments}


# ---- the release service: the latest release's JSON

RELEASE_PATH = "/git/api/v1/repos/tobrenk/tamberlino/releases/latest"


def release_json(tag, assets):
    return json.dumps({"id": 7, "tag_name": tag, "name": tag, "draft": False, "prerelease": False,
                       "assets": [{"id": i + 1, "name": name, "size": 1024,
                                   "browser_download_url": "https://example.invalid/" + name}
                                  for i, name in enumerate(assets)]}, indent=1)


def release_route(method, path):
    if method != "GET" or path.split("?", 1)[0] != RELEASE_PATH:
        return None
    with STATE.lock:
        release = STATE.release
    if release is None:
        return 404, "", "application/json"
    return release[0], release[1], "application/json"


# ---- gallery actions: note upload and download, coins, comments, relationships, removal, profile
# update and the account link, written from the wire formats

SIGNATURE_LABEL = b"tamberlino.public-note-signature.v1\x00"
FINGERPRINT_LABEL = b"tamberlino.fingerprint.v1\x00"
LINK_HISTORY_LABEL = b"tamberlino.gallery-link-hist.v1"
PUBLIC_MARKER = b"DUL3"
FOOTER_SIZE = 4 + 3 * 48 + 64
MAX_UPLOAD = 67108864
FORM_VALUE = re.compile(r"[A-Za-z0-9._~%-]*\Z")


def fingerprint_of(public_key):
    return hashlib.sha256(FINGERPRINT_LABEL + public_key).hexdigest()


def signer_fingerprint(headers):
    """The fingerprint of the key that signed the request (already verified)."""
    return fingerprint_of(bytes.fromhex(headers.get("X-WKNX-Key")))


def verify_public_note(data):
    """None when the bytes are a note whose public signature footer verifies, else why not; and the
    editor's public key."""
    if len(data) <= FOOTER_SIZE or len(data) > MAX_UPLOAD:
        return "note size out of range", None
    footer = data[-FOOTER_SIZE:]
    if footer[:4] != PUBLIC_MARKER:
        return "not a public-signed note", None
    body = data[:-FOOTER_SIZE]
    identities = footer[4:4 + 144]
    editor_key = identities[96:128]
    signature = footer[148:]
    if len(body) < 6 or body[:4] != b"DULK" or body[4] != 3 or body[5] != 0:
        return "unsupported note version", None
    digest = hashlib.sha256(SIGNATURE_LABEL + body + identities).digest()
    try:
        nacl.signing.VerifyKey(editor_key).verify(digest, signature)
    except (nacl.exceptions.BadSignatureError, ValueError):
        return "note signature does not verify", None
    return None, editor_key


def parse_form(body):
    """The fields of a form body, strictly: every value must be percent-encoded form text (a drawing
    is Base64 and may hold "+", "/" and "=")."""
    fields = {}
    text = body.decode("ascii")
    for part in text.split("&") if text else []:
        name, sep, value = part.partition("=")
        if not sep or name in fields:
            raise ValueError("malformed form field " + name)
        if name != "drawing" and not FORM_VALUE.match(value):
            raise ValueError("unencoded character in " + name)
        fields[name] = value if name in ("drawing", "history", "code") else urllib.parse.unquote(value)
    return fields


def find_note(note_id):
    for note in STATE.content["notes"]:
        if note["id"] == note_id:
            return note
    return None


def verify_link_history(history, code, own_fingerprint):
    """None when every history entry's signature verifies under its own key, else why not."""
    message = LINK_HISTORY_LABEL + b"\x00" + code.encode("ascii") + b"\x00" + own_fingerprint.encode("ascii")
    for entry in history.split("."):
        if len(entry) != 192 or not UPPER_HEX.match(entry):
            return "history entry is not 192 upper-case hex digits"
        key = bytes.fromhex(entry[:64])
        try:
            nacl.signing.VerifyKey(key).verify(message, bytes.fromhex(entry[64:]))
        except (nacl.exceptions.BadSignatureError, ValueError):
            return "history signature does not verify"
    return None


def action_route(method, service_path, headers, body, entry):
    """The reply of an action route, or None when the path is not one or names no note or creator of
    the content (which the service then answers as before). Signed routes come here only after their
    signature verified."""
    path_part, _, query_text = service_path.partition("?")
    query = urllib.parse.parse_qs(query_text)
    if method == "POST" and path_part == UPLOAD_PATH:
        refusal, editor_key = verify_public_note(body)
        if refusal is not None:
            entry["reason"] = refusal
            return 400, refusal, "text/plain"
        channel = query.get("channel", [""])[0]
        with STATE.lock:
            note_id = "u%04d" % (len(STATE.files) + 1)
            STATE.files[note_id] = body
            STATE.content["notes"].append({"id": note_id, "title": "Posted", "fingerprint": fingerprint_of(editor_key),
                                           "updated": int(time.time()), "channel": channel})
        return 200, note_id, "text/plain"
    if not path_part.startswith(LISTING_PATH + "/") and not path_part.startswith(PROFILE_PREFIX):
        return None
    form, form_error = {}, None
    try:
        form = parse_form(body) if method == "POST" else {}
    except (ValueError, UnicodeDecodeError) as error:
        form_error = str(error)

    def refused():
        entry["reason"] = form_error
        return 400, form_error, "text/plain"
    parts = path_part[len(LISTING_PATH) + 1:].split("/") if path_part.startswith(LISTING_PATH + "/") else None
    with STATE.lock:
        if parts is not None and len(parts) == 2 and parts[1] == "file" and method == "GET":
            data = STATE.files.get(parts[0])
            return None if data is None else (200, data, "application/octet-stream")
        if parts is not None and len(parts) == 2 and parts[1] == "coins" and method == "POST":
            note = find_note(parts[0])
            if note is None:
                return None
            if form_error:
                return refused()
            note["coins"] = note.get("coins", 0) + 1
            return 200, str(note["coins"]), "text/plain"
        if parts is not None and len(parts) == 2 and parts[1] == "comments" and method == "POST":
            if find_note(parts[0]) is None:
                return None
            if form_error:
                return refused()
            comment = {"author": form.get("author", ""), "text": form.get("text", ""), "time": int(time.time())}
            if "drawing" in form:
                if len(base64.b64decode(form["drawing"], validate=True)) != 640 * 360:
                    return 400, "drawing is not 640 x 360", "text/plain"
                comment["drawing"] = form["drawing"]
            STATE.content["comments"].setdefault(parts[0], []).append(comment)
            return 200, "OK", "text/plain"
        if parts is not None and len(parts) == 1 and method == "DELETE":
            note = find_note(parts[0])
            if note is None:
                return None
            if note.get("fingerprint") != signer_fingerprint(headers):
                entry["reason"] = "not the poster"
                return 403, "Only the original poster can remove this note.", "text/plain"
            STATE.content["notes"].remove(note)
            STATE.files.pop(parts[0], None)
            return 200, "OK", "text/plain"
    if method == "POST" and path_part == PROFILE_PREFIX + "relationship":
        action, target = form.get("action"), form.get("target", "")
        with STATE.lock:
            profile = STATE.content["profiles"].get(target)
            if profile is None:
                return None
            if form_error:
                return refused()
            if action not in ("follow", "unfollow", "block", "unblock"):
                return 400, "bad relationship", "text/plain"
            if action == "follow":
                profile["followers"] = profile.get("followers", 0) + 1
                profile["following"] = True
            elif action == "unfollow":
                profile["followers"] = max(0, profile.get("followers", 0) - 1)
                profile["following"] = False
            elif action == "block":
                profile["following"] = False
                profile["blocked"] = True
            else:
                profile["blocked"] = False
        return 200, "OK", "text/plain"
    if method == "POST" and path_part == PROFILE_PREFIX + "update":
        if form_error:
            return refused()
        if set(form) != {"username", "bio", "avatar"}:
            return 400, "profile update needs username, bio and avatar", "text/plain"
        with STATE.lock:
            profile = STATE.content["profiles"].setdefault(signer_fingerprint(headers), {})
            profile["name"] = form["username"]
            profile["bio"] = form["bio"]
        return 200, "OK", "text/plain"
    if method == "POST" and path_part == PROFILE_PREFIX + "link":
        if form_error:
            return refused()
        code = form.get("code", "")
        if not re.fullmatch(r"[0-9A-F]{10}", code):
            return 400, "bad connection code", "text/plain"
        if "history" in form:
            refusal = verify_link_history(form["history"], code, signer_fingerprint(headers))
            if refusal is not None:
                entry["reason"] = refusal
                return 400, refusal, "text/plain"
            entry["history_verified"] = len(form["history"].split("."))
        return 200, "Linked", "text/plain"
    return None


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "TestGallery/1"
    sys_version = ""

    def log_message(self, *args):
        pass  # the request log is kept in memory and read through the control route

    def do_GET(self):
        self.handle_any()

    def do_POST(self):
        self.handle_any()

    def do_DELETE(self):
        self.handle_any()

    def do_PUT(self):
        self.handle_any()

    def do_PATCH(self):
        self.handle_any()

    def reply(self, status, body, content_type="text/plain"):
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)
        self.close_connection = True

    def read_body(self):
        if "chunked" in (self.headers.get("Transfer-Encoding") or "").lower():
            return None
        length = int(self.headers.get("Content-Length") or "0")
        if length < 0 or length > MAX_BODY:
            return None
        data = bytearray()
        while len(data) < length:
            chunk = self.rfile.read(min(1 << 20, length - len(data)))
            if not chunk:
                return None
            data += chunk
        return bytes(data)

    def handle_any(self):
        body = self.read_body()
        if body is None:
            self.reply(400, "unreadable body")
            return
        if self.path.startswith("/_control/"):
            self.control(body)
            return
        entry = {
            "method": self.command,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body_length": len(body),
            "body_hex": body.hex() if len(body) <= LOGGED_BODY else None,
            "signed": False,
            "status": 0,
            "reason": "",
        }
        status, reply_body, content_type = self.answer(body, entry)
        entry["status"] = status
        with STATE.lock:
            STATE.log.append(entry)
        if status == 0:
            self.close_connection = True  # scripted drop: no reply at all
            return
        shape = entry.pop("shape", None)
        if shape is None:
            shape = take_pace(self.command, self.path)
            if shape is not None and float(shape.get("stall", 0.0)) > 0:
                self.close_connection = True
                hold_unanswered(self.connection, float(shape["stall"]))
                return
        if shape is not None:
            self.shaped_reply(status, reply_body, content_type, shape)
            return
        self.reply(status, reply_body, content_type)

    def shaped_reply(self, status, body, content_type, shape):
        """A scripted reply that comes late, is cut short or trickles in byte by byte."""
        if isinstance(body, str):
            body = body.encode("utf-8")
        time.sleep(min(float(shape.get("delay", 0.0)), 30.0))
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        try:
            if shape.get("cut"):
                self.wfile.write(body[:len(body) // 2])
                self.wfile.flush()
                return
            pause = min(float(shape.get("trickle", 0.0)), 5.0)
            if pause > 0:
                for i in range(len(body)):
                    self.wfile.write(body[i:i + 1])
                    self.wfile.flush()
                    time.sleep(pause)
                return
            self.wfile.write(body)
        except OSError:
            pass  # the client gave up

    def answer(self, body, entry):
        script = STATE.take_script(self.command, self.path)
        if script is not None:
            entry["reason"] = "scripted"
            if script.get("drop"):
                return 0, b"", ""
            if script.get("delay") or script.get("cut") or script.get("trickle"):
                entry["shape"] = {k: script.get(k) for k in ("delay", "cut", "trickle")}
            return script.get("status", 500), script.get("body", ""), script.get("content_type", "text/plain")
        released = release_route(self.command, self.path)
        if released is not None:
            return released
        if not self.path.startswith(PREFIX + "/"):
            entry["reason"] = "outside the gallery prefix"
            return 404, "Not found", "text/plain"
        service_path = self.path[len(PREFIX):]
        if needs_signature(self.command, service_path):
            entry["signed"] = True
            refusal = verify_signed(self.command, service_path, self.headers, body)
            if refusal is not None:
                entry["reason"] = refusal
                return 401, refusal, "text/plain"
        path_part = service_path.split("?", 1)[0]
        if self.command == "GET" and path_part == CHALLENGE_PATH:
            return 200, STATE.issue_challenge() + "\r\n", "text/plain"
        with STATE.lock:
            seed = STATE.seeds.get((self.command, path_part))
        if seed is not None:
            return seed
        content = content_route(self.command, service_path)
        if content is not None:
            return content
        acted = action_route(self.command, service_path, self.headers, body, entry)
        if acted is not None:
            return acted
        if entry["signed"]:
            return 200, "OK", "text/plain"
        entry["reason"] = "nothing seeded"
        return 404, "Not found", "text/plain"

    def control(self, body):
        try:
            data = json.loads(body.decode("utf-8")) if body else {}
        except (UnicodeDecodeError, json.JSONDecodeError):
            self.reply(400, "bad JSON")
            return
        route = self.path[len("/_control/"):]
        if self.command == "GET" and route == "log":
            with STATE.lock:
                text = json.dumps(STATE.log)
            self.reply(200, text, "application/json")
        elif self.command == "POST" and route == "seed":
            key = (data.get("method", "GET"), data["path"])
            value = (data.get("status", 200), data.get("body", "").encode("utf-8"),
                     data.get("content_type", "text/plain"))
            with STATE.lock:
                STATE.seeds[key] = value
            self.reply(200, "OK")
        elif self.command == "POST" and route == "script":
            data.setdefault("times", 1)
            with STATE.lock:
                STATE.scripts.append(data)
            self.reply(200, "OK")
        elif self.command == "POST" and route == "pace":
            data.setdefault("times", 1)
            data.setdefault("prefix", "")
            with STATE.lock:
                PACES.append(data)
            self.reply(200, "OK")
        elif self.command == "POST" and route == "clear":
            with STATE.lock:
                PACES.clear()
                STATE.log.clear()
                STATE.seeds.clear()
                STATE.scripts.clear()
                STATE.content = empty_content()
                STATE.release = None
                STATE.files.clear()
            self.reply(200, "OK")
        elif self.command == "POST" and route == "file":
            with STATE.lock:
                STATE.files[data["id"]] = bytes.fromhex(data["hex"])
            self.reply(200, "OK")
        elif self.command == "POST" and route in ("gallery", "demo", "release"):
            self.content_control(route, data)
        elif self.command == "POST" and route == "shutdown":
            self.reply(200, "OK")
            threading.Thread(target=self.server.shutdown, daemon=True).start()
        else:
            self.reply(404, "Not found")


    def content_control(self, route, data):
        if route == "gallery":
            content = empty_content()
            content.update({k: data[k] for k in ("notes", "profiles", "comments") if k in data})
            for i, note in enumerate(content["notes"]):
                if note.get("preview") == "generate":
                    note["preview"] = preview_png(i)
        elif route == "demo":
            content = demo_content(max(0, min(int(data.get("notes", 13)), 200)), data.get("own"))
        else:
            if "raw" in data:
                release = (data.get("status", 200), data["raw"].encode("utf-8"))
            else:
                release = (data.get("status", 200), release_json(data["tag"], data.get("assets", [])).encode("utf-8"))
            with STATE.lock:
                STATE.release = release
            self.reply(200, "OK")
            return
        with STATE.lock:
            STATE.content = content
        self.reply(200, "OK")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--lifetime", type=float, default=120.0)
    parser.add_argument("--stdin-lifeline", action="store_true")
    parser.add_argument("--name", action="append", default=[])
    args = parser.parse_args()
    lifetime = max(1.0, min(args.lifetime, MAX_LIFETIME))

    cert_path, key_path = make_certificates(args.dir, args.name)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(cert_path, key_path)

    server = Server(("127.0.0.1", 0), Handler)
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    # The handshake runs in the handler's thread, under the handler's socket time-out, so a client
    # that never finishes it holds only its own thread.
    Handler.timeout = 15

    port = server.server_address[1]
    port_tmp = os.path.join(args.dir, "port.tmp")
    with open(port_tmp, "w") as f:
        f.write(str(port))
    os.replace(port_tmp, os.path.join(args.dir, "port"))
    print(port, flush=True)

    stopper = threading.Timer(lifetime, server.shutdown)
    stopper.daemon = True
    stopper.start()
    if args.stdin_lifeline:
        def watch_stdin():
            while sys.stdin.buffer.read(4096):
                pass
            server.shutdown()
        threading.Thread(target=watch_stdin, daemon=True).start()
    try:
        server.serve_forever(poll_interval=0.1)
    finally:
        stopper.cancel()
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
