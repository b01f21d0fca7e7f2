#!/usr/bin/env bash
# Reading speed end to end: the batch command on a log of 100,000 QSOs with
# group size 0: the log is read and grouped, then the job stops with "Sin QSOs"
# (exit 1) before drawing any card. Wall time and
# peak memory of the whole process, median of 3 runs after a warm-up (RONDAS=N
# for another odd number of runs).
#   bench/medir_lectura.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
gen="$build/bench/generar_log"
cli="$build/app/velcarta-cli"
for exe in "$gen" "$cli"; do
  [ -x "$exe" ] || { echo "falta $exe: compila primero (make build)" >&2; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

n=${QSOS:-100000}
"$gen" "$n" "$tmp/log.adi" >/dev/null
printf '{"tama\\u00f1o_mm": [140.0, 90.0], "qso_group_size": 0, "campos": {"CALL": {"x_mm": 10, "y_mm": 20}}}' \
  > "$tmp/plantilla.json"

rondas=${RONDAS:-3}
medir() {  # label, command...: median wall time (in ms, timed by the shell) and its peak memory
  local etiqueta=$1; shift
  # Warm-up; the job must have read the whole log and stopped for want of cards.
  if "$@" >/dev/null 2>"$tmp/err" || ! grep -q "^Sin QSOs" "$tmp/err"; then
    echo "falló: $*" >&2; cat "$tmp/err" >&2; exit 1
  fi
  : > "$tmp/tiempos"
  for ((i = 0; i < rondas; i++)); do
    local antes=$EPOCHREALTIME
    /usr/bin/time -f "%M" -o "$tmp/memoria" "$@" >/dev/null 2>/dev/null || true
    local despues=$EPOCHREALTIME
    echo "$(awk -v a="$antes" -v b="$despues" 'BEGIN { printf "%.1f", (b - a) * 1000 }') $(tail -n 1 "$tmp/memoria")" >> "$tmp/tiempos"
  done
  sort -n "$tmp/tiempos" | sed -n "$(( (rondas + 1) / 2 ))p" > "$tmp/mediana"
  read -r ms kb < "$tmp/mediana"
  printf '%-40s %7.1f ms  %6d MB pico\n' "$etiqueta" "$ms" $((kb / 1024))
}

mb=$(( $(stat -c %s "$tmp/log.adi") / 1024 / 1024 ))
echo "Log de $n QSOs, $mb MB"
medir "velcarta-cli, grupo 0 (sin tarjetas)" "$cli" "$tmp/log.adi" "$tmp/plantilla.json" -o "$tmp/t.pdf"
