"""A scripted HTTPS server on 127.0.0.1 for the request tests.

Makes a throw-away CA and a server certificate for "localhost" (no IP name, so a request to
127.0.0.1 fails the host-name check), plus an unrelated CA, writes them into the folder given as
the first argument, prints the port and serves until standard input closes.
"""
import datetime
import hashlib
import os
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID


def name(text):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, text)])


def make_ca(text):
    key = ec.generate_private_key(ec.SECP256R1())
    now = datetime.datetime.now(datetime.timezone.utc)
    cert = (x509.CertificateBuilder().subject_name(name(text)).issuer_name(name(text))
            .public_key(key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1)).not_valid_after(now + datetime.timedelta(days=2))
            .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
            .add_extension(x509.KeyUsage(digital_signature=True, key_cert_sign=True, crl_sign=True,
                                         content_commitment=False, key_encipherment=False, data_encipherment=False,
                                         key_agreement=False, encipher_only=False, decipher_only=False), critical=True)
            .sign(key, hashes.SHA256()))
    return key, cert


def make_leaf(ca_key, ca_cert):
    key = ec.generate_private_key(ec.SECP256R1())
    now = datetime.datetime.now(datetime.timezone.utc)
    cert = (x509.CertificateBuilder().subject_name(name("localhost")).issuer_name(ca_cert.subject)
            .public_key(key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1)).not_valid_after(now + datetime.timedelta(days=2))
            .add_extension(x509.SubjectAlternativeName([x509.DNSName("localhost")]), critical=False)
            .add_extension(x509.ExtendedKeyUsage([x509.oid.ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
            .sign(ca_key, hashes.SHA256()))
    return key, cert


def pem(cert):
    return cert.public_bytes(serialization.Encoding.PEM)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, code, body=b"", extra=()):
        self.send_response(code)
        for key, value in extra:
            self.send_header(key, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def handle_any(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length else b""
        parts = self.path.split("/")
        if self.path.startswith("/echo"):
            lines = [self.command, self.path] + ["%s: %s" % (k, v) for k, v in self.headers.items()]
            lines += ["body-length %d" % len(body), "body-sha256 " + hashlib.sha256(body).hexdigest()]
            self.reply(200, ("\n".join(lines) + "\n").encode(), [("X-Scripted", "yes")])
        elif self.path.startswith("/status/"):
            kinds = {"text": b"not here\r\n", "empty": b"", "lineends": b"\r\n\n\r\n",
                     "long": bytes((48 + i % 10) for i in range(600))}
            self.reply(int(parts[2]), kinds[parts[3]])
        elif self.path == "/redirect":
            self.reply(302, b"", [("Location", "/echo")])
        elif self.path == "/nocontent":
            self.send_response(204)
            self.end_headers()
        elif self.path.startswith("/big/"):
            size = int(parts[2])
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            chunk = b"b" * 65536
            sent = 0
            while sent < size:
                n = min(len(chunk), size - sent)
                self.wfile.write(chunk[:n])
                sent += n
        elif self.path == "/stall-body":
            self.send_response(200)
            self.send_header("Content-Length", "10")
            self.end_headers()
            self.wfile.write(b"12345")
            self.wfile.flush()
            time.sleep(3)
            self.wfile.write(b"67890")
        elif self.path == "/stall-status":
            time.sleep(3)
            self.reply(200, b"late")
        else:
            self.reply(404, b"unknown route")

    do_GET = do_POST = do_DELETE = do_PUT = handle_any


def main():
    folder = sys.argv[1]
    ca_key, ca_cert = make_ca("Test CA")
    leaf_key, leaf_cert = make_leaf(ca_key, ca_cert)
    _, other_cert = make_ca("Unrelated CA")
    with open(os.path.join(folder, "ca.pem"), "wb") as f:
        f.write(pem(ca_cert))
    with open(os.path.join(folder, "other-ca.pem"), "wb") as f:
        f.write(pem(other_cert))
    chain = os.path.join(folder, "server.pem")
    with open(chain, "wb") as f:
        f.write(pem(leaf_cert))
        f.write(leaf_key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                       serialization.NoEncryption()))
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(chain)
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    deadline = time.time() + 900
    # Serve until the test closes our standard input (or a generous time limit passes).
    def watch():
        sys.stdin.read()
        os._exit(0)
    threading.Thread(target=watch, daemon=True).start()
    while time.time() < deadline:
        time.sleep(1)
    os._exit(0)


if __name__ == "__main__":
    main()
