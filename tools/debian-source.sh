# Fetches Debian bookworm source packages without touching the machine's apt configuration: the
# source package lists go into a private apt folder. Sourced by the scripts that build a library
# from Debian's sources for a cross build (tools/windows/image-libs.sh, tools/hwy-build.sh) or a
# tool that Debian ships no binary of (tools/arm64/insn-plugin.sh).
#   source tools/debian-source.sh
#   debian_source_setup <work folder>   once: the private apt folder and its lists
#   folder="$(fetch_source <package>)"  unpacks the package's sources under <work folder>/src

debian_source_setup() {
    debian_source_work="$1"
    mkdir -p "$debian_source_work/apt/lists/partial" "$debian_source_work/apt/cache/archives/partial" \
             "$debian_source_work/src"
    local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    cat >"$debian_source_work/apt/sources.list" <<EOF
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main
EOF
    debian_source_apt=(
        -o "Dir::Etc::sourcelist=$debian_source_work/apt/sources.list" -o "Dir::Etc::sourceparts=-"
        -o "Dir::State::Lists=$debian_source_work/apt/lists" -o "Dir::Cache=$debian_source_work/apt/cache"
        -o "APT::Sandbox::User=root" -q)
    apt-get "${debian_source_apt[@]}" update >/dev/null
}

# Unpacks the newest version of a source package that the registry actually serves (a version
# can be listed before its files reach the mirror) and prints its folder.
fetch_source() {
    local package="$1" version work="$debian_source_work"
    for version in $(apt-cache "${debian_source_apt[@]}" showsrc "$package" | sed -n 's/^Version: //p' |
                     sort -u | sort -r -V); do
        if (cd "$work/src" && apt-get "${debian_source_apt[@]}" source "$package=$version" >"$work/$package.log" 2>&1); then
            find "$work/src" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1
            return 0
        fi
        echo "$package $version could not be fetched, trying an older one" >&2
    done
    echo "no version of $package could be fetched" >&2
    cat "$work/$package.log" >&2
    return 1
}
