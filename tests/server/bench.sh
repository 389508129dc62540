#!/usr/bin/env bash
# Measures webserver against nginx (one worker, sendfile) with wrk on the
# loopback of a private network namespace, every request "Connection: close":
# requests/s and p50/p99 latency for a 10 KB and a 1 MiB file at 1, 8 and 50
# connections. Each round runs every case once for both servers, one after
# the other; the table gives the median of the rounds.
# Usage: tests/server/bench.sh [path/to/webserver] [seconds per run] [rounds]
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
server=${1:-$root/build/server/webserver}
seconds=${2:-5}
rounds=${3:-3}
server=$(cd "$(dirname "$server")" && pwd)/$(basename "$server")
[ -x "$server" ] || { echo "bench: no webserver at $server" >&2; exit 1; }

if [ "${VREX_BENCH_NETNS:-}" != 1 ]; then
    VREX_BENCH_NETNS=1 VREX_BENCH_UID=$(id -u) exec "$root/tests/support/in-netns" "$0" "$server" "$seconds" "$rounds"
fi
# Root of a user namespace that maps root alone can neither switch nginx's
# worker to another user nor set its groups, so there nginx runs in a nested
# user namespace where it is not root and switches no user.
nginx=(nginx)
[ "$VREX_BENCH_UID" -eq 0 ] || nginx=(unshare --user nginx)

work=$(mktemp -d "${TMPDIR:-/tmp}/vrex-bench-XXXXXX")
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/www"
chmod 755 "$work" "$work/www"  # the nginx worker reads as an unprivileged user
head -c 10240 /dev/urandom > "$work/www/10k.png"
head -c 1048576 /dev/urandom > "$work/www/1m.ogv"
chmod 644 "$work/www/"*

cat > "$work/nginx.conf" <<CONF
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 4096; }
http {
    include /etc/nginx/mime.types;
    access_log off;
    sendfile on;
    client_body_temp_path $work/body;
    proxy_temp_path $work/proxy;
    fastcgi_temp_path $work/fastcgi;
    uwsgi_temp_path $work/uwsgi;
    scgi_temp_path $work/scgi;
    server {
        listen 127.0.0.1:8081;
        root $work/www;
    }
}
CONF

(cd "$work/www" && exec "$server" > /dev/null 2>&1) &
pids+=($!)
"${nginx[@]}" -p "$work" -e "$work/error.log" -c "$work/nginx.conf" -g 'daemon off;' &
pids+=($!)

for port in 80 8081; do
    for _ in $(seq 100); do
        curl -s -o /dev/null "http://127.0.0.1:$port/10k.png" && break
        sleep 0.05
    done
done

# One wrk run; prints "requests/s p50-ms p99-ms errors".
measure() {
    local url=$1 connections=$2 threads=$2
    [ "$threads" -gt 4 ] && threads=4
    wrk -t"$threads" -c"$connections" -d"${seconds}s" --latency -H 'Connection: close' "$url" > "$work/wrk.out" 2>&1
    awk '
        function ms(v) {
            if (v ~ /us$/) return v / 1000; if (v ~ /ms$/) return v + 0;
            if (v ~ /s$/) return v * 1000; return v
        }
        /^ +50%/ { p50 = ms($2) }
        /^ +99%/ { p99 = ms($2) }
        /^Requests\/sec:/ { rps = $2 }
        /Socket errors|Non-2xx/ { gsub(/ +/, "_"); errors = errors $0 ";" }
        END { printf "%.0f %.3f %.3f %s\n", rps, p50, p99, (errors == "" ? "none" : errors) }
    ' "$work/wrk.out"
}

files="10k.png 1m.ogv"
counts="1 8 50"
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
echo "wrk ${seconds}s per run, $rounds rounds, Connection: close; nginx $(nginx -v 2>&1 | sed 's/.*\///'), one worker, sendfile"
measure "http://127.0.0.1:80/10k.png" 8 > /dev/null  # warm-up
measure "http://127.0.0.1:8081/10k.png" 8 > /dev/null
: > "$work/results"
for round in $(seq "$rounds"); do
    for file in $files; do
        for c in $counts; do
            for side in webserver:80 nginx:8081; do
                read -r rps p50 p99 errors < <(measure "http://127.0.0.1:${side#*:}/$file" "$c")
                echo "$round ${side%%:*} $file $c $rps $p50 $p99 $errors" >> "$work/results"
            done
        done
    done
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
pick() { awk -v s="$1" -v f="$2" -v c="$3" -v k="$4" '$2 == s && $3 == f && $4 == c { print $k }' "$work/results" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

printf '\n%-6s %4s | %10s %10s %6s | %9s %9s | %9s %9s\n' file conn "web req/s" "ngx req/s" ratio "web p50" "ngx p50" "web p99" "ngx p99"
for file in $files; do
    for c in $counts; do
        w=$(pick webserver "$file" "$c" 5); n=$(pick nginx "$file" "$c" 5)
        printf '%-6s %4s | %10s %10s %6s | %9s %9s | %9s %9s\n' "${file%%.*}" "c$c" "$w" "$n" "$(ratio "$w" "$n")" \
            "$(pick webserver "$file" "$c" 6)" "$(pick nginx "$file" "$c" 6)" \
            "$(pick webserver "$file" "$c" 7)" "$(pick nginx "$file" "$c" 7)"
    done
done
echo "(latency in ms; medians of $rounds rounds)"
errors=$(awk '$8 != "none" { print "round " $1 " " $2 " " $3 " c" $4 ": " $8 }' "$work/results")
[ -z "$errors" ] && echo "errors: none" || { echo "errors:"; echo "$errors"; }
