#!/usr/bin/env bash
# Times the batch command end to end (reading, grouping, drawing, saving) on
# made-up logs, with the benchmark template and background.
#   bench/medir_lote.sh [BUILD_DIR]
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

# 140 x 90 mm, 10 fields, labels above, 3 QSOs per card, JPEG background.
fondo="$top/bench/fondo_1600x1000.jpg"
python_free_json() {
  printf '{\n  "nombre": "Benchmark",\n  "tama\\u00f1o_mm": [140.0, 90.0],\n'
  printf '  "fondo": "%s",\n' "$fondo"
  printf '  "imprimir_etiquetas": true,\n  "posicion_etiqueta": "arriba",\n'
  printf '  "qso_group_size": 3,\n  "qso_spacing_mm": 7.0,\n  "campos": {\n'
  i=0
  for c in CALL QSO_DATE TIME_ON BAND FREQ MODE RST_SENT RST_RCVD QSL_VIA MY_CALL; do
    x=$(( 8 + (i % 3) * 44 )); y=$(( 20 + (i / 3) * 12 ))
    sep=","; [ $i -eq 9 ] && sep=""
    printf '    "%s": {"x_mm": %d.0, "y_mm": %d.0, "font": "Helvetica", "size": 10}%s\n' "$c" $x $y "$sep"
    i=$((i + 1))
  done
  printf '  }\n}'
}
python_free_json > "$tmp/plantilla.json"

medir() {  # label, command...
  local etiqueta=$1; shift
  /usr/bin/time -f "%e %M" -o "$tmp/tiempo" "$@" >/dev/null 2>"$tmp/err" || { cat "$tmp/err" >&2; exit 1; }
  read -r segundos kb < "$tmp/tiempo"
  printf '%-44s %6.2f s  %6d MB pico\n' "$etiqueta" "$segundos" $((kb / 1024))
}

for n in 30000 300000; do
  "$gen" $n "$tmp/log$n.adi" >/dev/null
  medir "Un PDF, log de $n QSOs" "$cli" "$tmp/log$n.adi" "$tmp/plantilla.json" -o "$tmp/t$n.pdf"
  paginas=$(pdfinfo "$tmp/t$n.pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')
  echo "    $paginas tarjetas, $(( $(stat -c %s "$tmp/t$n.pdf") / 1024 / 1024 )) MB de PDF"
done

"$gen" 3000 "$tmp/log3000.adi" >/dev/null
mkdir "$tmp/qsl"
medir "Un PDF por tarjeta, log de 3000 QSOs" "$cli" "$tmp/log3000.adi" "$tmp/plantilla.json" --por-qsl "$tmp/qsl"
echo "    $(ls "$tmp/qsl" | wc -l) archivos, $(du -sm "$tmp/qsl" | cut -f1) MB"
