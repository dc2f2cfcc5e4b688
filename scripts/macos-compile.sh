#!/usr/bin/env bash
# Compiles, on Linux, every source file the macOS build compiles, for Apple silicon and for
# Intel Macs (aarch64-macos.13.0 and x86_64-macos.13.0, the bundle's floor), with macOS's
# own headers and the compilers and Asio a Mac has, so that code that only breaks on a Mac
# breaks here first:
#   - what is compiled comes from the build system: a configure of this tree with the
#     options of the Mac build (the tests on, the benchmarks and the Linux-only tests off;
#     clang, so that the flags are clang's) is read through CMake's file API, and every
#     translation unit of every target it builds is compiled, with that target's own
#     defines, include folders and warnings (warnings as errors), plus the warnings Xcode
#     turns on for a new project that the project's own do not hold (darwin_warnings);
#   - twice: with the newest clang the npm registry has (zig 0.14-dev, LLVM 19: Apple clang
#     16-17, Xcode 16-26, reports what LLVM 17 and later report) and with the oldest (zig
#     0.11, LLVM 16: Apple clang 15, Xcode 15, the newest a macOS 13 has, refuses what only
#     a newer clang accepts), each with its own libc++; zig's macOS headers and libSystem
#     stubs, installed from npm with `npm ci`, pinned by version and integrity in
#     scripts/macos-toolchain/package-lock.json, into a cache folder;
#   - against Asio 1.30.2 (a Mac gets Homebrew's, 1.30 or later; Debian 13's package,
#     pinned in scripts/macos-toolchain/asio.env and fetched with apt-get download), the
#     configure too, so that the Mac build's Asio floor is checked against it;
#   - libc++'s availability checks are on (zig turns them off for its own libc++; they are
#     turned back on, and a probe proves a call newer than macOS 13 is refused);
#   - the window layer against the Qt headers of this machine (Debian's), with moc run for
#     a macOS target over what AUTOMOC would run it on, Qt's resource files made by the
#     build itself (rcc), and the executables that need no Qt (the engine tests and their
#     helpers) linked by the newest compiler, with GoogleTest built from Debian's sources,
#     into Mach-O executables whose minos is checked to be 13.0.
# Qt's libraries for macOS are not here, so the program and the window tests are compiled,
# not linked. Compiled objects are cached by zig (ZIG_GLOBAL_CACHE_DIR), so a run with
# nothing changed takes seconds.
#   scripts/macos-compile.sh          [NF_TOOLCHAIN_CACHE=DIR, default ~/.cache/norvale-finder]
set -euo pipefail
cd "$(dirname "$0")/.."
NF_WITH_MACOS_COMPILE=1 scripts/install-deps.sh test
root=$PWD
jobs=${NF_JOBS:-$(getconf _NPROCESSORS_ONLN)}
minos=13.0
arches=(aarch64 x86_64)

fail() {
  echo "macos-compile: $*" >&2
  exit 1
}

# The compilers, from the lock file; a new lock file means a new folder. The newest first:
# it also links.
cache=${NF_TOOLCHAIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/norvale-finder}
lock_dir=$root/scripts/macos-toolchain
key=$(cat "$lock_dir/package.json" "$lock_dir/package-lock.json" | sha256sum | cut -c1-16)
toolchain=$cache/macos-toolchain-$key
compilers=(zig-0.14 zig-0.11)
linker=${compilers[0]}
zig_of() { echo "$toolchain/node_modules/$1/zig"; }
for compiler in "${compilers[@]}"; do
  [[ -x $(zig_of "$compiler") ]] && continue
  command -v npm >/dev/null || fail "npm is needed to install the compilers (scripts/install-deps.sh)"
  mkdir -p "$cache"
  staging=$(mktemp -d "$cache/macos-toolchain.XXXXXX")
  cp "$lock_dir/package.json" "$lock_dir/package-lock.json" "$staging/"
  # npm ci installs exactly what the lock file names and checks each package's integrity.
  (cd "$staging" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  rm -rf "$toolchain"
  mv "$staging" "$toolchain"
  break
done
export ZIG_GLOBAL_CACHE_DIR=$cache/zig-cache
export ZIG_LOCAL_CACHE_DIR=$cache/zig-cache
for compiler in "${compilers[@]}"; do
  zig=$(zig_of "$compiler")
  [[ -x $zig ]] || fail "$compiler is not in $toolchain"
  echo "compiler: zig $("$zig" version) ($("$zig" cc --version | head -1))"
done

# Asio as a Mac has it: the pinned package, fetched once with apt-get download from its
# suite (the Debian mirror of scripts/trixie-ci.sh, NF_DEBIAN_MIRROR; apt's state is kept
# in the cache, not in the system's), its hash checked, unpacked into the cache. Where the
# Debian keyring is missing (an Ubuntu runner) the index is not verified; the hash still is.
. "$lock_dir/asio.env"
asio_dir=$cache/asio-${NF_MAC_ASIO_DEB_VERSION#*:}
if [[ ! -f $asio_dir/include/asio.hpp ]]; then
  command -v apt-get >/dev/null || fail "apt-get is needed to fetch Asio $NF_MAC_ASIO_DEB_VERSION"
  mirror=${NF_DEBIAN_MIRROR:-http://deb.debian.org/debian}
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  trust="Signed-By: $keyring"
  [[ -f $keyring ]] || trust="Trusted: yes"
  apt_dir=$(mktemp -d "$cache/asio-apt.XXXXXX")
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$apt_dir/sources"
  printf 'Types: deb\nURIs: %s\nSuites: %s\nComponents: main\n%s\n' "$mirror" \
    "$NF_MAC_ASIO_SUITE" "$trust" >"$apt_dir/sources/asio.sources"
  apt_opts=(-qq -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/sources"
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir" -o Dir::State::Status=/dev/null
    -o Acquire::Languages=none -o APT::Sandbox::User=root)
  apt-get "${apt_opts[@]}" update ||
    fail "the $NF_MAC_ASIO_SUITE index could not be fetched from $mirror"
  (cd "$apt_dir" && apt-get "${apt_opts[@]}" download "$NF_MAC_ASIO_PACKAGE=$NF_MAC_ASIO_DEB_VERSION") ||
    fail "$NF_MAC_ASIO_PACKAGE $NF_MAC_ASIO_DEB_VERSION could not be fetched from $NF_MAC_ASIO_SUITE"
  deb=$(ls "$apt_dir"/"$NF_MAC_ASIO_PACKAGE"_*.deb)
  echo "$NF_MAC_ASIO_SHA256  $deb" | sha256sum -c --quiet - || fail "$deb is not the pinned package"
  dpkg-deb -x "$deb" "$apt_dir/unpacked"
  rm -rf "$asio_dir"
  mkdir -p "$asio_dir"
  mv "$apt_dir/unpacked/usr/include" "$asio_dir/include"
  rm -rf "$apt_dir"
fi
asio_version=$(sed -n 's|^#define ASIO_VERSION [0-9]* // ||p' "$asio_dir/include/asio/version.hpp")
echo "Asio: $asio_version ($NF_MAC_ASIO_PACKAGE $NF_MAC_ASIO_DEB_VERSION, $NF_MAC_ASIO_SUITE)"
asio_includes=(-isystem "$asio_dir/include")

otool=$(command -v llvm-otool || ls /usr/lib/llvm-*/bin/llvm-otool 2>/dev/null | sort -V | tail -1) ||
  true
[[ -n $otool ]] || fail "llvm-otool is missing (the llvm package; scripts/install-deps.sh)"
qt=$(ls -d /usr/include/*-linux-gnu/qt6 2>/dev/null | head -1)
[[ -d $qt/QtWidgets ]] || fail "Qt's headers are missing (qt6-base-dev; scripts/install-deps.sh)"
moc=$(ls /usr/lib/qt6/libexec/moc /usr/lib/qt6/bin/moc 2>/dev/null | head -1) || true
[[ -n $moc ]] || fail "Qt's moc is missing (qt6-base-dev-tools; scripts/install-deps.sh)"
gtest=/usr/src/googletest/googletest
[[ -f $gtest/src/gtest-all.cc ]] || fail "GoogleTest's sources are missing (googletest)"
# GoogleTest's headers as its sources have them (Debian's are in /usr/include, with the C
# library's, which a macOS target must not see).
gtest_includes=(-isystem "$gtest/include" -isystem /usr/src/googletest/googlemock/include)

out=$root/build/macos-compile
rm -rf "$out"
mkdir -p "$out"

# libc++ as a Mac has it: zig defines this for its own statically linked libc++, which
# would hide a use of a library feature that macOS 13's libc++ lacks.
common=(-U_LIBCPP_HAS_NO_VENDOR_AVAILABILITY_ANNOTATIONS)
# On top of each target's own warnings, those a new Xcode project turns on (Xcode's
# CLANG_WARN_* and GCC_WARN_* defaults) that the project's do not hold: a Mac developer who
# builds in Xcode sees them. Apple clang's own driver adds the same Darwin defaults as
# LLVM's (undefined TARGET_OS_* macros are errors), which zig's clang adds too.
darwin_warnings=(-Wshorten-64-to-32 -Wcomma -Wunreachable-code -Wrange-loop-analysis
  -Wconditional-uninitialized -Wempty-body -Wbool-conversion -Wconstant-conversion
  -Wenum-conversion -Wint-conversion -Winfinite-recursion -Wmove -Wnon-literal-null-conversion
  -Wquoted-include-in-framework-header -Wstrict-prototypes -Wunguarded-availability)

# Each compiler for each arch: COMPILER/ARCH, the folder its files go to.
builds=()
for compiler in "${compilers[@]}"; do
  for arch in "${arches[@]}"; do builds+=("$compiler/$arch"); done
done
printf '#include <charconv>\nint f(char* b, char* e) { return std::to_chars(b, e, 1.5).ptr == e; }\n' \
  >"$out/availability_probe.cpp"
for build in "${builds[@]}"; do
  # The availability probe: std::to_chars of a double needs macOS 13.3's libc++.
  if "$(zig_of "${build%/*}")" c++ -target "${build#*/}-macos.$minos" -std=c++20 "${common[@]}" \
    -c "$out/availability_probe.cpp" -o "$out/availability_probe.o" 2>/dev/null; then
    fail "libc++'s availability checks are off: a call newer than macOS $minos compiled for $build"
  fi
done

# The Mac build as the build system has it: this tree configured as a Mac configures it
# (the tests on, the benchmarks off, and the tests that need Linux off, as they are on a
# Mac), with clang, and read through CMake's file API.
config=$out/config
mkdir -p "$config/.cmake/api/v1/query"
: >"$config/.cmake/api/v1/query/codemodel-v2"
cmake -S "$root" -B "$config" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DNF_BUILD_UI=ON \
  -DNF_BUILD_TESTS=ON -DNF_BUILD_BENCH=OFF -DNF_BUILD_FUZZ=OFF -DNF_BUILD_LINUX_ONLY_TESTS=OFF \
  -DNF_WARNINGS_AS_ERRORS=ON -DNF_SANITIZE= -DAsio_INCLUDE_DIR="$asio_dir/include" \
  >"$out/configure.log" 2>&1 ||
  fail "the configure of the Mac build's targets failed ($out/configure.log)"

# The plan, per target with sources to compile, in plan/TARGET.*:
#   flags    one compiler argument a line: its defines, include folders (@AUTOGEN@ where
#            AUTOMOC's output goes) and warnings, from the file API;
#   sources  "KIND PATH" a line: src (a source file), generated (made by the build: Qt's
#            resource files), header/source (what moc runs on, for AUTOMOC);
#   link     for an executable that needs no Qt: the targets whose objects it links, and
#            "gtest" when it links GoogleTest.
plan=$out/plan
mkdir -p "$plan"
python3 - "$config" "$root" "$qt" "$plan" "$asio_dir/include" <<'PY' || fail "the build's targets cannot be read"
import glob, json, os, re, sys

config, root, qt, plan, asio = sys.argv[1:]
reply = os.path.join(config, ".cmake/api/v1/reply")
index = json.load(open(max(glob.glob(os.path.join(reply, "index-*.json")))))
codemodel = json.load(open(os.path.join(reply, index["reply"]["codemodel-v2"]["jsonFile"])))
targets = {}
for entry in codemodel["configurations"][0]["targets"]:
    targets[entry["id"]] = json.load(open(os.path.join(reply, entry["jsonFile"])))
built = ("EXECUTABLE", "STATIC_LIBRARY", "SHARED_LIBRARY", "MODULE_LIBRARY", "OBJECT_LIBRARY")
moc_marker = re.compile(rb"^\s*(Q_OBJECT|Q_GADGET|Q_NAMESPACE)\b", re.M)

def absolute(path):
    return path if os.path.isabs(path) else os.path.join(root, path)

def fail(message):
    sys.exit("macos-compile: " + message)

for target in targets.values():
    if target["type"] not in built or not target.get("compileGroups"):
        continue
    name = target["name"]
    flags, sources, autogen = [], [], None
    for group in target["compileGroups"]:
        if group["language"] != "CXX":
            fail(f"{name} compiles {group['language']}, which this stage does not know")
        group_flags = []
        for fragment in group.get("compileCommandFragments", []):
            for flag in fragment["fragment"].split():
                if not re.match(r"^(-W|-std=|-D|-fPIC$|-fPIE$)", flag):
                    fail(f"{name} is compiled with {flag}, which this stage does not know")
                group_flags.append(flag)
        group_flags += ["-D" + d["define"] for d in group.get("defines", [])]
        for include in group.get("includes", []):
            path = include["path"]
            if path.endswith("_autogen/include"):
                autogen = path
                group_flags.append("-I@AUTOGEN@")
            elif path == root or path.startswith(root + "/"):
                group_flags.append("-I" + path)
            elif path == qt or path.startswith(qt + "/"):
                group_flags += ["-isystem", path]
            elif path == asio:
                continue  # the compile names Asio's folder itself
            elif "/mkspecs/" in path:
                continue  # Qt's Linux platform definitions: a Mac build has its own
            else:
                fail(f"{name} includes from {path}, which this stage does not know")
        if flags and flags != group_flags:
            fail(f"{name} compiles its sources with different flags, which this stage does not know")
        flags = group_flags
        for i in group["sourceIndexes"]:
            source = target["sources"][i]
            path = absolute(source["path"])
            if path.endswith("_autogen/mocs_compilation.cpp"):
                continue  # AUTOMOC's: moc is run here, for a macOS target
            sources.append(("generated" if source.get("isGenerated") else "src", path))
    if "-Werror" not in flags:
        fail(f"{name} is built without warnings as errors (nf_set_warnings)")
    if autogen:
        # What AUTOMOC runs moc on: the target's headers and sources, and the header beside
        # each source, that hold a Qt meta-object macro.
        candidates = {absolute(s["path"]) for s in target["sources"] if not s.get("isGenerated")}
        for path in list(candidates):
            stem, extension = os.path.splitext(path)
            if extension == ".cpp" and os.path.exists(stem + ".h"):
                candidates.add(stem + ".h")
        for path in sorted(candidates):
            if moc_marker.search(open(path, "rb").read()):
                sources.append(("header" if path.endswith(".h") else "source", path))
    with open(os.path.join(plan, name + ".flags"), "w") as f:
        f.write("".join(flag + "\n" for flag in flags))
    with open(os.path.join(plan, name + ".sources"), "w") as f:
        f.write("".join(f"{kind} {path}\n" for kind, path in sources))
    fragments = [f["fragment"] for f in target.get("link", {}).get("commandFragments", [])]
    if target["type"] == "EXECUTABLE" and not any("Qt6" in f for f in fragments):
        linked = [name] + [targets[d["id"]]["name"] for d in target.get("dependencies", [])
                           if targets[d["id"]]["type"] in ("STATIC_LIBRARY", "OBJECT_LIBRARY")]
        if any("gtest" in f for f in fragments):
            linked.append("gtest")
        with open(os.path.join(plan, name + ".link"), "w") as f:
            f.write("".join(t + "\n" for t in linked))
PY
targets=()
for flags in "$plan"/*.flags; do targets+=("$(basename "$flags" .flags)"); done
((${#targets[@]})) || fail "the build has no targets to compile"

# Qt's resource files, made by the build itself (rcc's output does not depend on the target).
mapfile -t generated < <(cat "$plan"/*.sources |
  awk -v c="$config/" '$1 == "generated" {
    sub(/^generated /, ""); if (index($0, c) == 1) $0 = substr($0, length(c) + 1); print }')
if ((${#generated[@]})); then
  ninja -C "$config" "${generated[@]}" >"$out/generate.log" 2>&1 ||
    fail "the build's generated sources could not be made ($out/generate.log)"
fi

# moc for a macOS target (its predefined macros), with each target's defines and include
# folders, into that target's AUTOMOC folder: moc_NAME.cpp for a header (compiled, as
# AUTOMOC does, through one mocs_compilation.cpp), NAME.moc for a source, which includes it.
moc_flags() { # target build: the target's -D and -I flags for moc (it knows -I, not -isystem)
  local flag next=""
  while IFS= read -r flag; do
    if [[ -n $next ]]; then
      echo "-I$flag"
      next=""
    elif [[ $flag == -isystem ]]; then
      next=1
    elif [[ $flag == -D* || $flag == -I* ]]; then
      echo "${flag/@AUTOGEN@/$out/$2/autogen/$1}"
    fi
  done <"$plan/$1.flags"
}
for build in "${builds[@]}"; do
  mkdir -p "$out/$build"
  "$(zig_of "${build%/*}")" c++ -target "${build#*/}-macos.$minos" -std=c++20 "${common[@]}" \
    -dM -E -x c++ /dev/null -o "$out/$build/predefs.h" # (to stdout, zig 0.14 writes null.o here too)
  for target in "${targets[@]}"; do
    grep -qE '^(header|source) ' "$plan/$target.sources" || continue
    gen=$out/$build/autogen/$target
    mkdir -p "$gen"
    mapfile -t flags < <(moc_flags "$target" "$build")
    : >"$gen/mocs_compilation.cpp"
    while read -r kind path; do
      name=$(basename "${path%.*}")
      if [[ $kind == header ]]; then
        "$moc" --include "$out/$build/predefs.h" "${flags[@]}" "$path" -o "$gen/moc_$name.cpp"
        echo "#include \"moc_$name.cpp\"" >>"$gen/mocs_compilation.cpp"
      elif [[ $kind == source ]]; then
        "$moc" --include "$out/$build/predefs.h" "${flags[@]}" "$path" -o "$gen/$name.moc"
      fi
    done <"$plan/$target.sources"
  done
done

# One line per compile: build, target (whose flags it takes, or "gtest"), source. GoogleTest
# is compiled for the linking compiler alone.
jobs_file=$out/jobs
: >"$jobs_file"
for build in "${builds[@]}"; do
  for target in "${targets[@]}"; do
    awk -v b="$build" -v t="$target" '$1 == "src" || $1 == "generated" {
      sub(/^[a-z]+ /, ""); print b, t, $0 }' "$plan/$target.sources" >>"$jobs_file"
    if [[ -f $out/$build/autogen/$target/mocs_compilation.cpp ]]; then
      echo "$build $target $out/$build/autogen/$target/mocs_compilation.cpp" >>"$jobs_file"
    fi
  done
  if [[ ${build%/*} == "$linker" ]]; then
    echo "$build gtest $gtest/src/gtest-all.cc" >>"$jobs_file"
    echo "$build gtest $gtest/src/gtest_main.cc" >>"$jobs_file"
  fi
done

# The object of a source for a build and target.
object_of() { # build target source
  local source=${3#"$root"/}
  echo "$out/$1/obj/$2/${source#/}.o"
}
compile_one() {
  local build=$1 target=$2 source=$3 object flags=()
  object=$(object_of "$build" "$target" "$source")
  mkdir -p "$(dirname "$object")"
  if [[ $target == gtest ]]; then
    flags=("${gtest_includes[@]}" -I"$gtest" -DGTEST_HAS_PTHREAD=1 -std=c++20)
  else
    mapfile -t flags <"$plan/$target.flags"
    flags=("${flags[@]/@AUTOGEN@/$out/$build/autogen/$target}" "${darwin_warnings[@]}"
      "${gtest_includes[@]}" "${asio_includes[@]}")
  fi
  "$toolchain/node_modules/${build%/*}/zig" c++ -target "${build#*/}-macos.$minos" "${common[@]}" \
    "${flags[@]}" -c "$source" -o "$object" 2>"$object.log" || {
    echo "FAILED ($build, $target): $source" >&2
    cat "$object.log" >&2
    return 1
  }
}
export -f compile_one object_of
export toolchain minos root out plan gtest
export common_s darwin_s gtest_s asio_s
# Arrays cannot be exported: each job gets them back from their printed form.
common_s=$(declare -p common) darwin_s=$(declare -p darwin_warnings)
gtest_s=$(declare -p gtest_includes) asio_s=$(declare -p asio_includes)

count=$(wc -l <"$jobs_file")
names=$(printf '%s-macos.'"$minos"' ' "${arches[@]}")
echo "compiling $count files of ${#targets[@]} targets (${targets[*]}) for ${names% }" \
  "with ${compilers[*]} ($jobs at a time)"
status=0
xargs -P "$jobs" -L 1 bash -c \
  'eval "$common_s"; eval "$darwin_s"; eval "$gtest_s"; eval "$asio_s"; compile_one "$@"' _ \
  <"$jobs_file" || status=$?
((status == 0)) || fail "a file does not compile for macOS (above)"

# The executables that need no Qt, linked by the newest compiler into Mach-O executables
# for macOS 13.
linked=0
zig=$(zig_of "$linker")
for arch in "${arches[@]}"; do
  build=$linker/$arch
  for link in "$plan"/*.link; do
    [[ -e $link ]] || continue
    exe=$(basename "$link" .link)
    objects=()
    while read -r target; do
      if [[ $target == gtest ]]; then
        objects+=("$(object_of "$build" gtest "$gtest/src/gtest-all.cc")"
          "$(object_of "$build" gtest "$gtest/src/gtest_main.cc")")
        continue
      fi
      while read -r kind path; do
        [[ $kind == src || $kind == generated ]] && objects+=("$(object_of "$build" "$target" "$path")")
      done <"$plan/$target.sources"
    done <"$link"
    "$zig" c++ -target "$arch-macos.$minos" -o "$out/$build/$exe" "${objects[@]}" ||
      fail "$exe does not link for $arch"
    built=$("$otool" -l "$out/$build/$exe" | awk '
      $1 == "cmd" { cmd = $2 }
      cmd == "LC_BUILD_VERSION" && $1 == "minos" { print $2 }')
    [[ $built == "$minos" ]] || fail "$build/$exe has minos '$built', not $minos"
    echo "linked $build/$exe: Mach-O $("$otool" -hv "$out/$build/$exe" | awk 'END { print $2, $5 }'), minos $built"
    linked=$((linked + 1))
  done
done
((linked > 0)) || fail "no executable of the Mac build was linked"
echo "macOS compile OK: $count files of ${#targets[@]} targets for ${names% } with ${compilers[*]}" \
  "and Asio $asio_version, availability checks on, warnings as errors"
