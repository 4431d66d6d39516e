"""The content of a "rawresults.dat" file for a crafted document, as the engine encodes it: the
prefix, then the text compressed with zlib in URL-safe base64, '*' for '='."""
import base64
import zlib


def encoded(text: bytes) -> bytes:
    payload = base64.b64encode(zlib.compress(text), altchars=b"-_")
    return b"rawBenchData=" + payload.replace(b"=", b"*")
