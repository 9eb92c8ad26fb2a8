#!/usr/bin/env python3
"""Small HTTP client for the interop script, so that it needs no other tool.

  fetch.py port                      prints a free loopback port
  fetch.py get URL OUT               writes the body to OUT, prints the status
  fetch.py post URL IN OUT           posts IN as text/xml, writes the body, prints the status
"""
import socket
import sys
import urllib.error
import urllib.request


def fetch(request, out):
    try:
        with urllib.request.urlopen(request, timeout=30) as response:
            status, body = response.status, response.read()
    except urllib.error.HTTPError as err:
        status, body = err.code, err.read()
    with open(out, "wb") as f:
        f.write(body)
    print(status)


def main(argv):
    if argv[1] == "port":
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            print(s.getsockname()[1])
    elif argv[1] == "get":
        fetch(urllib.request.Request(argv[2]), argv[3])
    elif argv[1] == "post":
        with open(argv[3], "rb") as f:
            data = f.read()
        request = urllib.request.Request(
            argv[2], data=data, headers={"Content-Type": "text/xml; charset=utf-8"})
        fetch(request, argv[4])
    else:
        sys.exit("usage: fetch.py port | get URL OUT | post URL IN OUT")


if __name__ == "__main__":
    try:
        main(sys.argv)
    except (OSError, urllib.error.URLError) as err:
        print("000")
        print(f"fetch.py: {err}", file=sys.stderr)
