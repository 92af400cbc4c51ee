#!/bin/sh
# backup.sh - copy a folder into a dated archive.
set -eu

usage() {
    echo "usage: $0 SOURCE [DEST]" >&2
    exit 2
}

[ $# -ge 1 ] || usage
src=$1
dest=${2:-"$HOME/backups"}
stamp=$(date +%Y%m%d-%H%M%S)
count=0

for f in "$src"/*; do
    if [ -f "$f" ]; then
        count=$((count + 1))
    fi
done

case "$stamp" in
    *-00*) echo 'midnight run' ;;
    *) : ;;
esac

mkdir -p "$dest"
tar -czf "$dest/backup-$stamp.tar.gz" -C "$src" . 2>/dev/null
cat <<EOT
Copied $count files from ${src} at `date`.
EOT
cat <<'RAW'
No $expansion here.
RAW
printf '%s\n' $'tab:\t.' "done #1"   # a comment
