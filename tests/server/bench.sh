#!/usr/bin/env bash
# Measures webserver against nginx with wrk on the loopback of a private
# network namespace, both answering "Connection: close" requests: requests
# per second and latency for a 10 KB file, throughput for a 1 MiB file.
# Usage: tests/server/bench.sh [path/to/webserver] [seconds per run]
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
server=${1:-$root/build-server/server/webserver}
seconds=${2:-5}
server=$(cd "$(dirname "$server")" && pwd)/$(basename "$server")
[ -x "$server" ] || { echo "bench: no webserver at $server" >&2; exit 1; }

if [ "${VREX_BENCH_NETNS:-}" != 1 ]; then
    exec unshare -n -- env VREX_BENCH_NETNS=1 bash -c 'ip link set lo up && exec "$@"' bench "$0" "$server" "$seconds"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vrex-bench-XXXXXX")
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/www"
chmod 755 "$work" "$work/www"  # nginx workers read as an unprivileged user
head -c 10240 /dev/urandom > "$work/www/10k.png"
head -c 1048576 /dev/urandom > "$work/www/1m.ogv"
chmod 644 "$work/www/"*

cat > "$work/nginx.conf" <<CONF
worker_processes auto;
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
nginx -p "$work" -c "$work/nginx.conf" -g 'daemon off;' &
pids+=($!)

for port in 80 8081; do
    for _ in $(seq 100); do
        curl -s -o /dev/null "http://127.0.0.1:$port/10k.png" && break
        sleep 0.05
    done
done

# wrk run; prints "requests/s latency-avg-ms latency-p99-ms bytes/s errors".
measure() {
    local url=$1 connections=$2
    wrk -t4 -c"$connections" -d"${seconds}s" --latency -H 'Connection: close' "$url" > "$work/wrk.out" 2>&1
    awk '
        function ms(v) {
            if (v ~ /us$/) return v / 1000; if (v ~ /ms$/) return v + 0;
            if (v ~ /s$/) return v * 1000; return v
        }
        function bytes(v) {
            if (v ~ /GB$/) return v * 1073741824; if (v ~ /MB$/) return v * 1048576;
            if (v ~ /KB$/) return v * 1024; return v + 0
        }
        /^ +Latency +[0-9]/ { avg = ms($2) }
        /^ +99%/ { p99 = ms($2) }
        /^Requests\/sec:/ { rps = $2 }
        /^Transfer\/sec:/ { bps = bytes($2) }
        /Socket errors|Non-2xx/ { errors = errors $0 ";" }
        END { printf "%s %.3f %.3f %.0f %s\n", rps, avg, p99, bps, (errors == "" ? "none" : errors) }
    ' "$work/wrk.out"
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
echo "wrk ${seconds}s per run, 4 threads, Connection: close; nginx $(nginx -v 2>&1 | sed 's/.*\///')"
measure "http://127.0.0.1:80/10k.png" 8 > /dev/null  # warm-up
read -r w_rps w_avg w_p99 _ w_err < <(measure "http://127.0.0.1:80/10k.png" 50)
read -r n_rps n_avg n_p99 _ n_err < <(measure "http://127.0.0.1:8081/10k.png" 50)
read -r w4_rps w4_avg _ _ _ < <(measure "http://127.0.0.1:80/10k.png" 4)
read -r n4_rps n4_avg _ _ _ < <(measure "http://127.0.0.1:8081/10k.png" 4)
read -r _ _ _ w_bps w_err2 < <(measure "http://127.0.0.1:80/1m.ogv" 16)
read -r _ _ _ n_bps n_err2 < <(measure "http://127.0.0.1:8081/1m.ogv" 16)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
mib() { awk -v v="$1" 'BEGIN { printf "%.1f", v / 1048576 }'; }

printf '%-28s %14s %14s %8s\n' "" webserver nginx ratio
printf '%-28s %14s %14s %8s\n' "10 KB requests/s (c50)" "$w_rps" "$n_rps" "$(ratio "$w_rps" "$n_rps")"
printf '%-28s %14s %14s %8s\n' "10 KB latency avg ms" "$w_avg" "$n_avg" "$(ratio "$w_avg" "$n_avg")"
printf '%-28s %14s %14s %8s\n' "10 KB latency p99 ms" "$w_p99" "$n_p99" "$(ratio "$w_p99" "$n_p99")"
printf '%-28s %14s %14s %8s\n' "10 KB requests/s (c4)" "$w4_rps" "$n4_rps" "$(ratio "$w4_rps" "$n4_rps")"
printf '%-28s %14s %14s %8s\n' "10 KB latency avg ms (c4)" "$w4_avg" "$n4_avg" "$(ratio "$w4_avg" "$n4_avg")"
printf '%-28s %14s %14s %8s\n' "1 MiB MiB/s (c16)" "$(mib "$w_bps")" "$(mib "$n_bps")" "$(ratio "$w_bps" "$n_bps")"
echo "errors: webserver ${w_err}/${w_err2}, nginx ${n_err}/${n_err2}"
