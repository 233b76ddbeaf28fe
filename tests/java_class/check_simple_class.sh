#!/usr/bin/env bash
# check_simple_class.sh - the class file Simple.class that the kit ships beside the plug-in,
# read back with the JDK's javap and run in its JVM:
#  1. class-file version 45 (what a Java 1.1 runtime loads), class Simple extending
#     netscape/plugin/Plugin, no attribute that version 45 does not know;
#  2. exactly the members the plug-in binds, with the kinds, names and signatures of its
#     binding table (read from plugin/java/*.cpp) and native exactly where the plug-in
#     registers natives;
#  3. doit writes its line to the console (System.out), counts it in count; fact works;
#     a native not registered by a plug-in fails as unbound.
#   check_simple_class.sh CLASS_FILE PLUGIN_JAVA_SOURCE_DIR
set -uo pipefail
class="$1" java_src="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
fail() { echo "FAIL: $*"; exit 1; }
for tool in javap javac java; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs a JDK)"
done
[ -f "$class" ] || fail "no class file at $class"
work="$(mktemp -d "${TMPDIR:-/tmp}/simple-class-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cp "$class" "$work/Simple.class"

# 1. Version, name, superclass, attributes.
javap -v -p -s "$work/Simple.class" >"$work/javap.txt" 2>&1 || { cat "$work/javap.txt"; fail "javap cannot read $class"; }
grep -q '^  major version: 45$' "$work/javap.txt" ||
  fail "class-file major version is not 45: $(grep 'major version' "$work/javap.txt")"
grep -qE '^public class Simple extends netscape\.plugin\.Plugin$' "$work/javap.txt" ||
  fail "not 'public class Simple extends netscape.plugin.Plugin': $(grep -m1 ' class ' "$work/javap.txt")"
# Attribute names in the constant pool: those Java 1.1 defines, nothing later.
attrs="$(sed -n 's/^ *#[0-9]* = Utf8 *\(Code\|SourceFile\|ConstantValue\|Exceptions\|LineNumberTable\|LocalVariableTable\|InnerClasses\|Synthetic\|Deprecated\|StackMapTable\|Signature\|RuntimeVisibleAnnotations\|EnclosingMethod\|BootstrapMethods\|MethodParameters\|Module\|NestHost\|NestMembers\|Record\|PermittedSubclasses\)$/\1/p' "$work/javap.txt" | sort -u | tr '\n' ' ')"
for a in $attrs; do
  case "$a" in Code|SourceFile|ConstantValue|Exceptions|LineNumberTable|LocalVariableTable) ;;
    *) fail "attribute $a is newer than class-file version 45" ;; esac
done

# 2. Members as found: "kind name descriptor native|-" per line.
awk '
  /^  [a-z].*;$/ { decl = $0; sub(/^  /, "", decl); next }
  /^    descriptor: / && decl != "" { desc = $2; next }
  /^    flags: / && decl != "" {
    kind = (decl ~ /\(/) ? "method" : "field"
    if (decl ~ / static /) kind = "static_method"
    name = decl; sub(/\(.*/, "", name); sub(/;$/, "", name); n = split(name, w, " "); name = w[n]
    if (name == "Simple") name = "<init>"
    print kind, name, desc, ($0 ~ /ACC_NATIVE/ ? "native" : "-")
    decl = ""
  }' "$work/javap.txt" | sort >"$work/found.txt"

# Members as the plug-in binds them: the Simple table of the binding sources
# ({ JAVA_FIELD, "count", "I" } ...) and the names of its native method table.
sources=("$java_src"/*.cpp)
table="$(awk '/kSimpleMembers\[/ { on = 1 } on { print } on && /};/ { on = 0 }' "${sources[@]}")"
natives="$(awk '/sNativeNames\[\]/ { on = 1 } on { print } on && /};/ { on = 0 }' "${sources[@]}" |
  sed -n 's/.*"\([A-Za-z_]*\)(.*/\1/p')"
[ -n "$table" ] || fail "no table kSimpleMembers in $java_src/*.cpp"
[ -n "$natives" ] || fail "no native method table sNativeNames in $java_src/*.cpp"
echo "$table" | sed -n 's/.*{ *JAVA_\([A-Z_]*\) *, *"\([^"]*\)" *, *"\([^"]*\)" *}.*/\1 \2 \3/p' |
  while read -r kind name desc; do
    case "$kind" in FIELD) k=field ;; METHOD) k=method ;; STATIC_METHOD) k=static_method ;; *) k="$kind" ;; esac
    nat=-
    grep -qx "$name" <<<"$natives" && nat=native
    echo "$k $name $desc $nat"
  done | sort >"$work/expected.txt"
[ "$(wc -l <"$work/expected.txt")" -ge 10 ] || { cat "$work/expected.txt"; fail "binding table read incompletely"; }
if ! diff "$work/expected.txt" "$work/found.txt" >"$work/diff.txt"; then
  echo "members of $class against the plug-in's binding table (< bound by the plug-in, > in the class):"
  grep '^[<>]' "$work/diff.txt"
  fail "members differ"
fi
echo "members: $(wc -l <"$work/found.txt") as bound ($(grep -c ' native$' "$work/found.txt") native)"

# 3. Behaviour, in the JDK's JVM with a stand-in for the browser's peer class.
mkdir -p "$work/classes/netscape/plugin" "$work/driver"
cp "$work/Simple.class" "$work/classes/"
javac -nowarn -d "$work/classes" "$here/stand_in/Plugin.java" "$here/stand_in/SimpleDriver.java" -cp "$work/classes" \
  >"$work/javac.txt" 2>&1 || { cat "$work/javac.txt"; fail "the driver does not compile against the class"; }
# Standard output only: the console lines must come from System.out.
out="$(java -Xshare:off -cp "$work/classes" SimpleDriver 2>"$work/java.err")" ||
  { echo "$out"; cat "$work/java.err"; fail "the driver failed"; }
expected_out="Downloading file #1 of 3: README.TXT...

line with  spaces and a tab	end
count after 3 lines: 3
fact: 1 1 1 2 6 120 3628800 1932053504
saveString unbound: java.lang.UnsatisfiedLinkError
close: done"
if [ "$out" != "$expected_out" ]; then
  diff <(echo "$expected_out") <(echo "$out")
  fail "console output of the class differs (< expected, > got)"
fi
echo "OK: $class is Simple, class-file version 45, members as bound, doit writes to the console"
