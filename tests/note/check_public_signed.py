#!/usr/bin/python3
"""Independent check of a public-signed note file, written from the file layout alone.

Usage: check_public_signed.py FILE
Prints one line of JSON. Exit status 0 when the file is well formed and its signature verifies.
"""
import hashlib
import json
import sys
import zlib

import nacl.exceptions
import nacl.signing

LABEL = b"tamberlino.public-note-signature.v1\x00"
FOOTER = 212


def check(data):
    if len(data) < FOOTER + 36:
        return {"ok": False, "reason": "too short"}
    body, footer = data[:-FOOTER], data[-FOOTER:]
    if footer[:4] != b"DUL3":
        return {"ok": False, "reason": "no DUL3 marker"}
    if body[:4] != b"DULK" or int.from_bytes(body[4:6], "little") != 3:
        return {"ok": False, "reason": "not a version 3 body"}
    if int.from_bytes(body[8:16], "little") != len(body):
        return {"ok": False, "reason": "body size"}
    if int.from_bytes(body[16:20], "little") != zlib.crc32(body[36:]):
        return {"ok": False, "reason": "body CRC"}
    identities = footer[4:148]
    digest = hashlib.sha256(LABEL + body + identities).digest()
    editor_key = footer[100:132]
    try:
        nacl.signing.VerifyKey(editor_key).verify(digest, footer[148:212])
    except nacl.exceptions.BadSignatureError:
        return {"ok": False, "reason": "bad signature"}
    return {
        "ok": True,
        "bodySize": len(body),
        "author": identities[0:48].hex(),
        "original": identities[48:96].hex(),
        "editor": identities[96:144].hex(),
    }


def main():
    with open(sys.argv[1], "rb") as f:
        result = check(f.read())
    print(json.dumps(result, sort_keys=True))
    return 0 if result["ok"] else 1


if __name__ == "__main__":
    sys.exit(main())
