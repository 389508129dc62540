#!/usr/bin/env bash
# The webserver program against a real browser: headless Chromium loads a page
# that embeds Ogg Vorbis music, seeks in it once it can play through, fetches
# the linked page and a missing one, and writes what it saw into the page.
# Checked: the dumped page, the server's console lines and Chromium's own log
# of the request and answer headers.
# Usage (inside a network namespace of its own, as its root, so port 80 is
# free; tests/support/in-netns gives one to anyone):
#   BrowserTest.sh path/to/webserver path/to/torvelquinde-musicgen
set -u

server=$1
musicgen=$2
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

browser=$(command -v chromium) || { echo "FAIL: no chromium (scripts/setup installs it)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vrex-browser-XXXXXX")
server_pid=
browser_pid=
cleanup() {
    [ -n "$browser_pid" ] && kill -KILL -- "-$browser_pid" 2>/dev/null
    [ -n "$server_pid" ] && kill -KILL "$server_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' TERM INT

site=$work/site
mkdir -p "$site" "$work/home" "$work/profile"

seconds=6
seek=2.5
timeout 60 "$musicgen" "$site/music.ogg" --seconds "$seconds" || { echo "FAIL: musicgen" >&2; exit 1; }

cat > "$site/index.html" <<'HTML'
<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Browser check</title></head>
<body>
<h1>Served to a real browser</h1>
<p><a id="next" href="second.html">The second page</a></p>
<audio id="music" src="music.ogg" preload="auto"></audio>
<p id="result">waiting</p>
<script>
const audio = document.getElementById('music');
const result = document.getElementById('result');
// Once it can play through, seek; done when the seek is.
const seeked = new Promise((resolve) => {
  let asked = false;
  audio.addEventListener('canplaythrough', () => {
    if (asked) return;
    asked = true;
    audio.addEventListener('seeked', () => resolve(
        'seeked to ' + audio.currentTime.toFixed(1) + ' of ' + audio.duration.toFixed(1)));
    audio.currentTime = SEEK;
  });
  audio.addEventListener('error', () => resolve('media error ' + audio.error.code));
});
const second = fetch(document.getElementById('next').href).then(async (page) => {
  const doc = new DOMParser().parseFromString(await page.text(), 'text/html');
  return page.status + ' ' + doc.querySelector('h1').textContent;
}).catch((e) => 'failed');
const missing = fetch('missing.html').then((page) => page.status).catch((e) => 'failed');
Promise.all([seeked, second, missing]).then(([at, page, status]) => {
  result.textContent = 'marker: ' + at + '; second: ' + page + '; missing: ' + status;
});
</script>
</body></html>
HTML
sed -i "s/SEEK/$seek/" "$site/index.html"
echo '<!DOCTYPE html><html><head><title>Second</title></head><body><h1>Second page</h1></body></html>' \
    > "$site/second.html"

(cd "$site" && exec "$server") > "$work/console" 2>&1 &
server_pid=$!
listening=
for _ in $(seq 200); do
    if ss -Hltn 'sport = :80' | grep -q .; then listening=1; break; fi
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.05
done
[ -n "$listening" ] || { echo "FAIL: webserver is not listening on port 80" >&2; cat "$work/console" >&2; exit 1; }

# Its own home and profile keep the browser's files in the test's folder.
# Virtual time runs on while the media pipeline decodes on threads it does not
# wait for: 10 s of it ran out before the seek on a loaded machine (2 of 16
# parallel runs), and 60 s in a user namespace of a user who is not root (1
# run in 3, idle), so the page gets 600 s; an idle page spends them in about
# 2 s of real time.
HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache \
    setsid timeout -k 5 80 "$browser" --headless --no-sandbox --disable-gpu --disable-quic \
    --no-first-run --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$work/profile" --log-net-log="$work/netlog.json" \
    --virtual-time-budget=600000 --dump-dom http://localhost/ \
    > "$work/dom.html" 2> "$work/browser.log" &
browser_pid=$!
wait "$browser_pid"
status=$?
browser_pid=
[ "$status" -eq 0 ] || fail "chromium ended with status $status"

# The page as the browser left it.
grep -qF '<h1>Served to a real browser</h1>' "$work/dom.html" || fail "the page's text is not in the DOM"
marker="marker: seeked to $seek of $seconds.0; second: 200 Second page; missing: 404"
grep -qF "<p id=\"result\">$marker</p>" "$work/dom.html" ||
    fail "no marker \"$marker\"; got: $(grep -o '<p id="result">[^<]*' "$work/dom.html")"

# The server's console: the page in full, the music as a range, the missing page as an error.
size() { stat -c %s "$site/$1"; }
console_has() {
    grep -qxE "$1" "$work/console" || fail "no console line matching: $1"
}
console_has "now open a browser and go to http://localhost/"
console_has "\"index\\.html\" \\($(size index.html)\\) text/html"
console_has "\"second\\.html\" \\($(size second.html)\\) text/html"
console_has "\"music\\.ogg\" \\([0-9]+-[0-9]+/$(size music.ogg)\\) audio/ogg"
console_has "error: .* for \"missing\\.html\""

# What the browser sent and got, from its own network log.
python3 - "$work/netlog.json" "$(size music.ogg)" <<'PY' || fail "network log checks"
import json, re, sys
log = json.load(open(sys.argv[1]))
music_size = sys.argv[2]
types = log["constants"]["logEventTypes"]
sent_type = types["HTTP_TRANSACTION_SEND_REQUEST_HEADERS"]
got_type = types["HTTP_TRANSACTION_READ_RESPONSE_HEADERS"]
sent, got = {}, {}
for event in log["events"]:
    params = event.get("params", {})
    source = event["source"]["id"]
    if event["type"] == sent_type:
        sent[source] = (params["line"].strip(), params["headers"])
    elif event["type"] == got_type:
        got[source] = params["headers"]

exchanges = {}
for source, (line, headers) in sent.items():
    exchanges.setdefault(line, []).append((headers, got.get(source, [])))

ok = True
def check(condition, text):
    global ok
    if not condition:
        print("netlog: " + text, file=sys.stderr)
        ok = False

def header(headers, name):
    values = [h.split(":", 1)[1].strip() for h in headers if h.lower().startswith(name.lower() + ":")]
    return values[0] if values else None

for line in ("GET / HTTP/1.1", "GET /music.ogg HTTP/1.1", "GET /second.html HTTP/1.1",
             "GET /missing.html HTTP/1.1"):
    check(line in exchanges, "no request " + line)

for headers, answer in exchanges.get("GET / HTTP/1.1", []):
    check(answer[:1] == ["HTTP/1.1 200 OK"], "/ answered %r" % answer[:1])
    check(header(answer, "Content-Type") == "text/html", "/ has type %r" % header(answer, "Content-Type"))

ranged = 0
for headers, answer in exchanges.get("GET /music.ogg HTTP/1.1", []):
    asked = header(headers, "Range")
    check(asked is not None and asked.startswith("bytes="), "music asked without a range")
    check(answer[:1] == ["HTTP/1.1 206 Partial Content"], "music answered %r" % answer[:1])
    span = header(answer, "Content-Range") or ""
    parts = re.fullmatch(r"bytes (\d+)-(\d+)/" + music_size, span)
    check(parts is not None and int(parts[1]) <= int(parts[2]) < int(music_size) and
          header(answer, "Content-Length") == str(int(parts[2]) - int(parts[1]) + 1),
          "music answered range %r, length %r" % (span, header(answer, "Content-Length")))
    check(header(answer, "Content-Type") == "audio/ogg", "music has type %r" % header(answer, "Content-Type"))
    ranged += 1
check(ranged > 0, "no music request")

for headers, answer in exchanges.get("GET /missing.html HTTP/1.1", []):
    check(answer[:1] == ["HTTP/1.1 404 Not Found"], "missing answered %r" % answer[:1])

for line, pairs in exchanges.items():
    for headers, answer in pairs:
        check(header(answer, "Connection") == "close", line + " without Connection: close")
sys.exit(0 if ok else 1)
PY

if [ "$failures" -ne 0 ]; then
    echo "--- console" >&2; cat "$work/console" >&2
    echo "--- dom" >&2; cat "$work/dom.html" >&2
    echo "--- browser (last lines)" >&2; tail -20 "$work/browser.log" >&2
    exit 1
fi
echo "browser test passed"
