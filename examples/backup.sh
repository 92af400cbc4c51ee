#!/bin/sh
# backup.sh: copies a folder into a dated archive; a small shell sample for kestrel.
set -eu

src=${1:-"$HOME/notes"}
dest="/tmp/backup-$(date +%Y%m%d).tar.gz"

if [ ! -d "$src" ]; then
    echo "no such folder: $src" >&2
    exit 1
fi

count=0
for file in "$src"/*; do
    case "$file" in
        *.tmp|*~) continue ;;
    esac
    count=$((count + 1))
done

tar -czf "$dest" -C "$(dirname "$src")" "$(basename "$src")"
echo "saved $count files to $dest"
