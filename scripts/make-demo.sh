#!/usr/bin/env bash
# Makes the demo tables with pdxtool in DEMO_DIR, and DEMO_DIR/aliases.cfg
# with the alias BALDUK pointing at DEMO_DIR.
#   scripts/make-demo.sh PDXTOOL DEMO_DIR
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 PDXTOOL DEMO_DIR" >&2
  exit 2
fi
pdx="$1"
demo="$2"
mkdir -p "$demo"
demo="$(cd "$demo" && pwd)"
rm -f "$demo"/CLIENTI.* "$demo"/aliases.cfg
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# Code page 1250 (Central European): Romanian text in memo and alpha fields.
db="$demo/CLIENTI.DB"
"$pdx" --codepage 1250 create "$db" \
  "Nr:+;Nume:A40;Oras:A30;Sold:\$;Inscris:D;Note:M60;Poza:G10;Date:B10;Formatat:F10;Cod:Y8" --key 1

"$pdx" make-bmp "$tmp/poza.gra" --graphic
# A binary value with zero bytes in it.
printf '\x00\x01\x02\x03LORVANE\x00\xff\xfe\x00\x10' > "$tmp/date.bin"
# A formatted memo: the structure the engine writes for a three-letter text
# (header, the text "Ură" in code page 1250 with its NUL, one Arial run).
printf '\x07\x00\x00\x00\x04\x00\x00\x00\x0a\x00\x11\x00\x00\x00\x03\x00\x08\x00\x00\x00\x02\x00\x06\x00\x00\x00\x04\x00\x08\x00\x00\x00\x06\x006\x00\x00\x00\x07\x00\x16\x00\x00\x00Ur\xe3\x00' > "$tmp/fmt.bin"
printf '\x02\x00\x01\x00\xd8\x04\x1a\x00\x00\x02\x00\x02\x00\x01\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x80\x00\x00\x00\x00\x01\x80\x00\x00\x01\x00\xc8\x00\x00\x00\x00\x00\x90' >> "$tmp/fmt.bin"
printf '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01"\x00\x04Arial\x00wD\x00^\xc4)\x9e\x00\x86\x00\x00\x00\x08\x00\x00\x00\x80D\x00^|A\x00^\xeb\x05\x01' >> "$tmp/fmt.bin"
printf '\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xd8\x00\x00\x00\xd0\x02\x00\x00\x00\x00\x00\x00' >> "$tmp/fmt.bin"

"$pdx" --codepage 1250 append "$db" "Nume=Ştefan Mureşan" "Oras=Iaşi" Sold=1250.75 Inscris=2019-03-14 \
  "Note=$(printf 'Ştefan a cumpărat în ţară o căruţă şi două mâţe.\r\nA doua linie: întâlnire la Brăila, marţi.\r\nÎncă o linie, ca memo-ul să nu încapă în antet.')" \
  "Poza=@$tmp/poza.gra" "Date=@$tmp/date.bin" "Formatat=@$tmp/fmt.bin" Cod=0a0b0c0d0e0f1011
"$pdx" --codepage 1250 append "$db" "Nume=Ana Bălan" "Oras=Timişoara" Sold=-40 Inscris=2021-11-02 \
  "Note=$(printf 'Scurt.\r\nÎn regulă.')" Cod=01
"$pdx" --codepage 1250 append "$db" "Nume=Ion Ţurcanu" "Oras=Brăila" Sold=0 Inscris=2024-06-30 \
  "Poza=@$tmp/poza.gra"
"$pdx" check "$db" >/dev/null

cat > "$demo/aliases.cfg" <<CFG
; Lorvane demo aliases (made by scripts/make-demo.sh)
[BALDUK]
PATH=$demo
DEFAULT DRIVER=PARADOX
CFG
echo "demo tables in $demo"
