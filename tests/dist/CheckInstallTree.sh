#!/bin/sh
# Installs the build into a fresh DESTDIR and compares the tree with the list of files an
# installation must hold: nothing missing, nothing more (no library, header or test program).
# Usage: CheckInstallTree.sh CMAKE BUILD_DIR WORK_DIR
set -eu
cmake=$1 build=$2 work=$3

rm -rf "$work"
mkdir -p "$work"
DESTDIR="$work/root" "$cmake" --install "$build" --prefix /usr >"$work/install.log"

cat >"$work/expected" <<'LIST'
usr/bin/duosplit
usr/bin/duosplit-cli
usr/share/applications/duosplit.desktop
usr/share/icons/hicolor/16x16/apps/duosplit.png
usr/share/icons/hicolor/256x256/apps/duosplit.png
usr/share/icons/hicolor/32x32/apps/duosplit.png
usr/share/icons/hicolor/48x48/apps/duosplit.png
usr/share/man/man1/duosplit-cli.1.gz
usr/share/man/man1/duosplit.1.gz
usr/share/metainfo/org.duosplit.Duosplit.metainfo.xml
LIST
(cd "$work/root" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$work/found"
if ! diff -u "$work/expected" "$work/found"; then
    echo "the install tree differs from the list (- missing, + not expected)"
    exit 1
fi

# Every icon is a PNG of its folder's size.
for size in 16 32 48 256; do
    icon="$work/root/usr/share/icons/hicolor/${size}x${size}/apps/duosplit.png"
    head -c 24 "$icon" | od -An -tx1 | tr -d ' \n' >"$work/head"
    want=$(printf '89504e470d0a1a0a0000000d49484452%08x%08x' "$size" "$size")
    if [ "$(cat "$work/head")" != "$want" ]; then
        echo "$icon is not a ${size}x${size} PNG"
        exit 1
    fi
done

# The installed programs run from their new place.
"$work/root/usr/bin/duosplit-cli" --version | grep -qx 'duosplit-cli [0-9.]*'
"$work/root/usr/bin/duosplit" --version | grep -qx 'duosplit [0-9.]*'
echo "install tree as listed"
