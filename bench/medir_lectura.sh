#!/usr/bin/env bash
# Reading speed end to end: the batch command on a log of 100,000 QSOs with
# group size 0 (the log is read and grouped, no card is drawn) beside
# adif-parser-ts 0.7.7 parsing the same file on Node. Wall time and peak
# memory of each whole process, median of 3 runs after a warm-up (RONDAS=N
# for another odd number of runs).
#   bench/medir_lectura.sh [BUILD_DIR]
# The first run installs adif-parser-ts with npm into bench/node/ (ignored by git).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
gen="$build/bench/generar_log"
cli="$build/app/velcarta-cli"
for exe in "$gen" "$cli"; do
  [ -x "$exe" ] || { echo "falta $exe: compila primero (make build)" >&2; exit 1; }
done
node_dir="$top/bench/node"
if [ ! -d "$node_dir/node_modules/adif-parser-ts" ]; then
  mkdir -p "$node_dir"
  (cd "$node_dir" && npm install --no-audit --no-fund --silent adif-parser-ts@0.7.7 >&2)
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

n=${QSOS:-100000}
"$gen" "$n" "$tmp/log.adi" >/dev/null
printf '{"tama\\u00f1o_mm": [140.0, 90.0], "qso_group_size": 0, "campos": {"CALL": {"x_mm": 10, "y_mm": 20}}}' \
  > "$tmp/plantilla.json"
cat > "$tmp/leer.js" <<'JS'
const fs = require("fs");
const { AdifParser } = require(process.argv[2]);
const log = AdifParser.parseAdi(fs.readFileSync(process.argv[3], "utf8"));
if (!log.records || log.records.length === 0) process.exit(1);
JS

rondas=${RONDAS:-3}
medir() {  # label, command...: median wall time (in ms, timed by the shell) and its peak memory
  local etiqueta=$1; shift
  "$@" >/dev/null 2>&1 || { echo "falló: $*" >&2; exit 1; }  # warm-up
  : > "$tmp/tiempos"
  for ((i = 0; i < rondas; i++)); do
    local antes=$EPOCHREALTIME
    /usr/bin/time -f "%M" -o "$tmp/memoria" "$@" >/dev/null 2>/dev/null
    local despues=$EPOCHREALTIME
    echo "$(awk -v a="$antes" -v b="$despues" 'BEGIN { printf "%.1f", (b - a) * 1000 }') $(cat "$tmp/memoria")" >> "$tmp/tiempos"
  done
  sort -n "$tmp/tiempos" | sed -n "$(( (rondas + 1) / 2 ))p" > "$tmp/mediana"
  read -r ms kb < "$tmp/mediana"
  printf '%-40s %7.1f ms  %6d MB pico\n' "$etiqueta" "$ms" $((kb / 1024))
  echo "$ms" > "$tmp/ultimo"
}

mb=$(( $(stat -c %s "$tmp/log.adi") / 1024 / 1024 ))
echo "Log de $n QSOs, $mb MB"
medir "velcarta-cli, grupo 0 (sin tarjetas)" "$cli" "$tmp/log.adi" "$tmp/plantilla.json" -o "$tmp/t.pdf"
cli_s=$(cat "$tmp/ultimo")
medir "adif-parser-ts 0.7.7 en Node" node "$tmp/leer.js" "$node_dir/node_modules/adif-parser-ts" "$tmp/log.adi"
node_s=$(cat "$tmp/ultimo")
awk -v a="$cli_s" -v b="$node_s" 'BEGIN { if (a > 0) printf "velcarta-cli es %.1f veces más rápido\n", b / a }'
