#!/usr/bin/env python3
"""HTTPS under Wine through the program's own download code (Schannel, the system store).

A loopback HTTPS server for `localhost` whose authority was put into the Wine prefix's
trusted roots serves the feed: the download succeeds. The same server name under an
authority the store does not hold, and a certificate for another name under the trusted
authority, are refused with the error text of the step that sends the request.

usage: tls_download_test.py DOWNLOAD_PROBE ADD_ROOT WINE_RUN DATA_DIR
"""
import http.server
import os
import ssl
import subprocess
import sys
import tempfile
import threading

PROBE, ADD_ROOT, WINE_RUN, DATA = sys.argv[1:5]


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, capture_output=True)


def authority(folder, name):
    key, cert = os.path.join(folder, name + ".key"), os.path.join(folder, name + ".pem")
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
            "-subj", f"/CN=Korvalen test {name}", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    return key, cert


def server_cert(folder, name, ca, host):
    ca_key, ca_cert = ca
    key, csr, cert = (os.path.join(folder, name + ext) for ext in (".key", ".csr", ".pem"))
    ext = os.path.join(folder, name + ".ext")
    with open(ext, "w") as f:
        f.write(f"subjectAltName=DNS:{host}\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", f"/CN={host}")
    openssl("x509", "-req", "-in", csr, "-CA", ca_cert, "-CAkey", ca_key, "-CAcreateserial", "-out", cert,
            "-days", "2", "-extfile", ext)
    return key, cert


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=DATA, **kwargs)

    def log_message(self, *args):
        pass


def serve(cert):
    key, pem = cert
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), QuietHandler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(pem, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def probe(env, port):
    done = subprocess.run([WINE_RUN, PROBE, f"https://localhost:{port}/sample-feed.xml"], env=env,
                          capture_output=True, timeout=120)
    return done.returncode, done.stdout.decode(errors="replace").strip()


def main():
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, WINEPREFIX=os.path.join(work, "wine"))
        trusted, unknown = authority(work, "trusted"), authority(work, "unknown")
        der = os.path.join(work, "trusted.der")
        openssl("x509", "-in", trusted[1], "-outform", "DER", "-out", der)
        subprocess.run([WINE_RUN, ADD_ROOT, der], env=env, check=True, timeout=120)
        size = os.path.getsize(os.path.join(DATA, "sample-feed.xml"))
        cases = [  # name, server, whether the download must succeed
            ("trusted authority", serve(server_cert(work, "good", trusted, "localhost")), True),
            ("unknown authority", serve(server_cert(work, "stranger", unknown, "localhost")), False),
            ("another host name", serve(server_cert(work, "elsewhere", trusted, "feed.example")), False),
        ]
        failed = 0
        for name, server, succeeds in cases:
            code, out = probe(env, server.server_address[1])
            good = (code == 0 and out == f"OK {size}") if succeeds else \
                (code == 1 and out.startswith("FAILED Network level error") and "on step 33" in out)
            print(("ok  " if good else "FAIL") + f" {name}: exit {code}, {out}")
            failed += not good
            server.shutdown()
        subprocess.run(["wineserver", "-k"], env=env, capture_output=True)
    print(f"{len(cases) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
