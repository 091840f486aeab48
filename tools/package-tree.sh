#!/bin/sh
# Installs a built program in the layout that updates itself, or makes its signed release.
#   tools/package-tree.sh install <build folder> <prefix> <application id>
#   tools/package-tree.sh release <build folder> <out folder> <secret key> <base url> <notes> \
#                                 <application id> <target>
# The build folder holds the program `quintara` and its `webext/` folder; the version is the one
# the program itself reports, so the installed folder and the signed comment always match it.
set -eu
here=$(dirname "$0")
action=$1
build=$2
version=$("$build/quintara" --version)

# The tree every version folder holds.
stage_tree() {
  rm -rf "$1"
  mkdir -p "$1/webext"
  install -m 0755 "$build/quintara" "$1/quintara"
  install -m 0644 "$build"/webext/*.so "$1/webext/"
}

case "$action" in
install)
  prefix=$3 id=$4
  root="$prefix/lib/quintara"
  mkdir -p "$root/versions"
  stage="$root/versions/.install-$version-$$"
  stage_tree "$stage"
  rm -rf "${root:?}/versions/$version"
  mv "$stage" "$root/versions/$version"
  ln -sfn "versions/$version" "$root/.current-$$"
  mv -T "$root/.current-$$" "$root/current"
  mkdir -p "$prefix/bin" "$prefix/share/applications" "$prefix/share/icons/hicolor/scalable/apps"
  ln -sfn "$root/current/quintara" "$prefix/bin/quintara"
  node "$here/desktop-entry.mjs" "$prefix" "$id"
  if command -v update-desktop-database >/dev/null; then
    update-desktop-database -q "$prefix/share/applications" || true
  fi
  echo "Quintara $version instalado em $root (execute: $prefix/bin/quintara)"
  ;;
release)
  out=$3 key=$4 base=$5 notes=$6 id=$7 target=$8
  name="quintara-$version-$target.tar.gz"
  mkdir -p "$out"
  tree="$out/.tree"
  stage_tree "$tree"
  tar --sort=name --owner=0 --group=0 --numeric-owner --mtime=@0 -C "$tree" -czf "$out/$name" \
    quintara webext
  rm -rf "$tree"
  minisign -S -s "$key" -m "$out/$name" -x "$out/$name.minisig" \
    -t "version=$version app=$id target=$target"
  node "$here/write-manifest.mjs" "$out/latest.json" "$version" "$target" "$base/$name" \
    "$out/$name.minisig" "$notes"
  echo "Publique $out/$name e $out/latest.json em $base/"
  ;;
*)
  echo "uso: $0 install|release …" >&2
  exit 2
  ;;
esac
