# Sourced by the scripts that build the desktop's own C libraries for another
# platform (web-libs.sh, windows-libs.sh): Debian's sources of them, fetched
# with apt-get source through a private source list (the machine's apt setup
# is left alone) and unpacked with Debian's patches applied.
#
# debian_sources NAME DIR PACKAGE...: fetches each source package into
# DIR/downloads and unpacks it into DIR/src/PACKAGE, from scratch. Sets `version`
# and `tree`, each keyed by package: the version fetched and the unpacked
# tree. NAME starts its messages.
debian_sources() {
  local name=$1 dir=$2
  shift 2
  local apt_dir=$dir/apt package file plain
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/parts" "$apt_dir/cache/archives/partial" "$dir/downloads"
  rm -f "$apt_dir/parts/"*
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -e "$file" ]] || continue
    sed -E 's/^Types:.*\bdeb\b.*$/Types: deb-src/' "$file" > "$apt_dir/parts/$(basename "$file")"
  done
  if [[ -f /etc/apt/sources.list ]]; then
    sed -nE 's/^deb[[:space:]]+/deb-src /p' /etc/apt/sources.list > "$apt_dir/parts/sources.list"
  fi
  local apt_options=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/parts"
                     -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
                     -o "APT::Sandbox::User=root")
  echo "$name: reading the archive's source lists"
  apt-get "${apt_options[@]}" -qq update

  declare -gA version tree
  for package in "$@"; do
    version[$package]=$(debian_fetch "$name" "$dir/downloads" "$package" "${apt_options[@]}")
    echo "$name: $package ${version[$package]}"
  done

  rm -rf "$dir/src"
  mkdir -p "$dir/src"
  for package in "$@"; do
    plain=${version[$package]#*:}
    tree[$package]=$dir/src/$package
    dpkg-source --no-check -q -x "$dir/downloads/${package}_${plain}.dsc" "${tree[$package]}" >/dev/null
  done
}

# debian_fetch NAME DOWNLOADS PACKAGE APT-OPTION...: the newest version of a
# source package whose files the archive still serves, downloaded: an index
# may name a security update whose files are not reachable from here, and
# then the version before it is taken. Prints the version.
debian_fetch() {
  local name=$1 downloads=$2 package=$3 version versions
  shift 3
  versions=$(apt-cache "$@" showsrc "$package" | sed -n 's/^Version: //p' | sort -u | sort -r -V)
  [[ -n "$versions" ]] || { echo "$name: no source package $package in the archive" >&2; return 1; }
  for version in $versions; do
    if (cd "$downloads" && apt-get "$@" -qq source --download-only "$package=$version" >/dev/null 2>&1); then
      echo "$version"
      return 0
    fi
    echo "$name: $package $version cannot be downloaded, trying an older one" >&2
  done
  echo "$name: no version of $package can be downloaded" >&2
  return 1
}
