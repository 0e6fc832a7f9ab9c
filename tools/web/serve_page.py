#!/usr/bin/python3
"""Serves the built page (and nothing else) as a static host should.

Each file goes compressed as the browser accepts it (Brotli, else gzip, from the copies the build
wrote beside it), with its type, and with caching by its name: a name carrying its content's hash
is kept by the browser for a year without asking again, while index.html, the manifest and the
service worker are asked for afresh each time (answered by a short "not modified" when unchanged),
so a new build is seen at once. One line per answer on stderr: the request, its status, the body's
bytes and its encoding.

Usage: serve_page.py PAGE_DIR [--port PORT] [--bind ADDRESS]   (port 0: any free one, printed)
"""
import argparse
import email.utils
import http.server
import re
import sys
from pathlib import Path

TYPES = {
    ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".wasm": "application/wasm",
    ".data": "application/octet-stream", ".webmanifest": "application/manifest+json", ".svg": "image/svg+xml",
    ".png": "image/png", ".woff2": "font/woff2",
}
# The build's versioned names: name.HASH.ext, twelve hexadecimal digits of the content's hash.
VERSIONED = re.compile(r"\.[0-9a-f]{12}\.[a-z0-9]+$")
ENCODINGS = [("br", ".br"), ("gzip", ".gz")]  # the order preferred


def accepted(header: str):
    """The content codings an Accept-Encoding header allows (q above 0)."""
    allowed = set()
    for part in header.split(","):
        name, *params = [p.strip() for p in part.split(";")]
        q = 1.0
        for p in params:
            if p.startswith("q="):
                try:
                    q = float(p[2:])
                except ValueError:
                    q = 0
        if name and q > 0:
            allowed.add(name.lower())
    return allowed


class PageHandler(http.server.BaseHTTPRequestHandler):
    server_version = "SpiderSwarmPage"
    protocol_version = "HTTP/1.1"
    root: Path

    def do_GET(self):
        self.answer(with_body=True)

    def do_HEAD(self):
        self.answer(with_body=False)

    def answer(self, with_body: bool):
        path = self.path.split("?", 1)[0].split("#", 1)[0]
        name = "index.html" if path == "/" else path[1:]
        # Only the page's own files, by their plain names: nothing in folders, nothing hidden, and
        # not the compressed copies themselves.
        file = self.root / name
        if (not re.fullmatch(r"[\w][\w.-]*", name) or name.endswith((".gz", ".br")) or Path(name).suffix not in TYPES
                or not file.is_file()):
            self.send_plain(404, "Not found")
            return
        codings = accepted(self.headers.get("Accept-Encoding", ""))
        coding, body = None, file
        for candidate, suffix in ENCODINGS:
            packed = file.with_name(file.name + suffix)
            if candidate in codings and packed.is_file():
                coding, body = candidate, packed
                break
        stat = body.stat()
        tag = f'"{stat.st_mtime_ns:x}-{stat.st_size:x}{"-" + coding if coding else ""}"'
        caching = "public, max-age=31536000, immutable" if VERSIONED.search(name) else "no-cache"
        has_variants = any(file.with_name(file.name + s).is_file() for _, s in ENCODINGS)
        unchanged = tag in [t.strip() for t in self.headers.get("If-None-Match", "").split(",")]
        self.send_response(304 if unchanged else 200)
        self.send_header("Content-Type", TYPES[file.suffix])
        if coding:
            self.send_header("Content-Encoding", coding)
        if has_variants:
            self.send_header("Vary", "Accept-Encoding")
        self.send_header("Cache-Control", caching)
        self.send_header("ETag", tag)
        self.send_header("Last-Modified", email.utils.formatdate(stat.st_mtime, usegmt=True))
        self.send_header("X-Content-Type-Options", "nosniff")
        sent = 0 if unchanged else stat.st_size
        if not unchanged:
            self.send_header("Content-Length", str(sent))
        self.end_headers()
        if with_body and sent:
            self.wfile.write(body.read_bytes())
        self.log_answer(304 if unchanged else 200, sent if with_body else 0, coding or "identity")

    def send_plain(self, status: int, text: str):
        data = (text + "\n").encode()
        self.send_response(status)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)
        self.log_answer(status, len(data), "identity")

    def log_request(self, code="-", size="-"):
        pass  # each answer logs itself, with what it sent

    def log_answer(self, status: int, sent: int, coding: str):
        sys.stderr.write(f'"{self.command} {self.path}" {status} {sent} {coding}\n')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("page", type=Path)
    parser.add_argument("--port", type=int, default=8000)
    parser.add_argument("--bind", default="127.0.0.1")
    args = parser.parse_args()
    if not (args.page / "index.html").is_file():
        sys.exit(f"no page to serve in {args.page}: build it with tools/web/build.sh")
    PageHandler.root = args.page.resolve()
    server = http.server.ThreadingHTTPServer((args.bind, args.port), PageHandler)
    print(f"serving the page on port {server.server_address[1]}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
