#!/usr/bin/env bash
# docs_truth_test.sh - the administrators' documents against the build and the code: the
# kit's files and their sizes as INSTALL.txt and the README list them, the names the zip
# holds and the names SHA256SUMS lists, the setup switches INSTALL.txt and the README name
# against those the setup script reads, and every text the code can show (the core's
# messages, the dialog's and its form library's, the filter's, the setup program's boxes,
# log lines and the texts it builds, the extension's pages) against INSTALL.txt's table of
# messages, both ways: a message the table lacks is "missing", a table entry no code shows
# any more is "stale". Every message the extension reports must stand in the table's part
# for the extension as well, with the advice for the extension. The kit's version (the file
# VERSION) must be the one INSTALL.txt, the README and CHANGELOG.md's newest entry name.
# Each failure names its item.
#   docs_truth_test.sh WORK_DIR BUILD_ROOT [PACKED_DIR]
#   docs_truth_test.sh --messages     (the messages alone: no build, no kit)
# BUILD_ROOT holds the i686 and x64 builds; the kit is packed from them into WORK_DIR
# (scripts/pack_kit.sh) unless PACKED_DIR names a folder pack_kit.sh already filled.
# Sizes are written in KB (1,024 bytes) and may be off by 5% or 1 KB, whichever is more,
# so that a small change of code does not make the documents wrong.
set -uo pipefail
messages_only=0
if [ "${1:-}" = --messages ]; then
  messages_only=1
else
  work="$1" build_root="$2" packed="${3:-}"
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
install_txt="$repo/docs/INSTALL.txt" readme="$repo/README.md"

failures=0 checks=0
fail() { failures=$((failures + 1)); echo "FAIL: $*"; }
# each_missing ITEMS WITHIN BEFORE AFTER: fails "BEFORE item AFTER" for every line of
# ITEMS that is no line of WITHIN (one item a line).
each_missing() {
  local item
  while IFS= read -r item; do
    [ -z "$item" ] || grep -qxF -- "$item" <<< "$2" || fail "$3$item$4"
  done <<< "$1"
}
# compare_sets WHAT DOCUMENT-NAME DOC-LIST BUILD-LIST: both sorted, one item a line
compare_sets() {
  local what="$1" doc="$2" listed="$3" built="$4"
  checks=$((checks + 1))
  [ -n "$listed" ] || { fail "$what: $doc lists none"; return; }
  each_missing "$built" "$listed" "$what: " " missing from $doc"
  each_missing "$listed" "$built" "$what: " " in $doc is stale (not in the build)"
}

check_kit() {
  if [ -z "$packed" ]; then
    rm -rf "$work"; mkdir -p "$work"
    packed="$work/packed"
    VELMORIN_BUILD_ROOT="$build_root" "$repo/scripts/pack_kit.sh" "$packed" >"$work/pack.log" 2>&1 ||
      { cat "$work/pack.log"; echo "FAIL: pack_kit.sh could not pack the kit to check against"; exit 1; }
  fi
  for f in kit velmorin-kit.zip SHA256SUMS; do
    [ -e "$packed/$f" ] || { echo "FAIL: $packed/$f is not there"; exit 1; }
  done

  # INSTALL.txt in the kit: docs/INSTALL.txt with CR LF line ends (Notepad before Windows
  # 10 1809 shows a text of LF lines as one line)
  checks=$((checks + 1))
  cmp -s <(sed 's/\r*$/\r/' "$install_txt") "$packed/kit/INSTALL.txt" ||
    fail "the kit's INSTALL.txt is not docs/INSTALL.txt with CR LF line ends"

  # ---- the kit's files and sizes ------------------------------------------------------------
  kit_files="$(cd "$packed/kit" && find . -type f | sed 's|^\./||' | grep -vx INSTALL.txt | LC_ALL=C sort)"
  # "name size" per kit file, the size in bytes
  kit_sizes="$(cd "$packed/kit" && while IFS= read -r f; do echo "$f $(stat -c %s "$f")"; done <<< "$kit_files")"

  # INSTALL.txt: "  NAME   SIZE KB   what it is" lines of its list "The kit holds ...", up
  # to the next heading
  install_list="$(perl -ne '$in = 1 if /^The kit holds/; next unless $in; last if /^-{5,}/; print "$1 $2\n" if /^  ((?:x64\\)?[\w]+\.(?:dll|exe|class))\s+([\d,]+) KB\b/' "$install_txt" |
    sed 's|\\|/|; s/,//g')"
  compare_sets "kit file" "INSTALL.txt's list of the kit" "$(cut -d' ' -f1 <<< "$install_list" | LC_ALL=C sort -u)" "$kit_files"
  # README: "| NAME | I686 KB | X86_64 KB |" rows of the table of sizes
  readme_list="$(perl -ne 'if (/^\| `?([\w]+\.(?:dll|exe|class))`? \| ([\d,]+ KB|-) \| ([\d,]+ KB|-) \|/) {
      my ($n, $a, $b) = ($1, $2, $3); s/[ ,]|KB//g for ($a, $b);
      print "$n $a\n" if $a ne "-"; print "x64/$n $b\n" if $b ne "-"; }' "$readme")"
  compare_sets "kit file" "the README's table of sizes" "$(cut -d' ' -f1 <<< "$readme_list" | LC_ALL=C sort -u)" "$kit_files"
  # the README's list of the kit: every `name` of the bullets under "The kit ("
  readme_names="$(perl -ne '$in = 1 if /^The kit \(/; if ($in) { $bullets = 1 if /^- /; last if /^\s*$/ && $bullets;
      print "$1\n" while /`((?:x64\\)?\w+\.(?:dll|exe|class))`/g }' "$readme" | sed 's|\\|/|' | LC_ALL=C sort -u)"
  compare_sets "kit file" "the README's list of the kit" "$readme_names" "$kit_files"

  check_sizes() { # DOCUMENT "name KB"-lines
    local doc="$1" name kb bytes actual_kb slack
    while read -r name kb; do
      [ -n "$name" ] || continue
      bytes="$(awk -v n="$name" '$1 == n { print $2 }' <<< "$kit_sizes")"
      [ -n "$bytes" ] || continue            # a stale name is reported above
      checks=$((checks + 1))
      actual_kb=$(( (bytes + 512) / 1024 ))
      slack=$(( actual_kb / 20 )); [ "$slack" -ge 1 ] || slack=1
      if [ "$kb" -lt $((actual_kb - slack)) ] || [ "$kb" -gt $((actual_kb + slack)) ]; then
        fail "size of $name: $doc says $kb KB, the build's is $actual_kb KB ($bytes bytes)"
      fi
    done <<< "$2"
  }
  check_sizes INSTALL.txt "$install_list"
  check_sizes README "$readme_list"

  # ---- the zip's names and SHA256SUMS's names ---------------------------------------------
  # INSTALL.txt names them in two paragraphs, "velmorin-kit.zip holds ..." and "SHA256SUMS
  # lists ...", each ending with the first line that ends in a full stop.
  paragraph() { perl -ne 'BEGIN { $h = shift } $in = 1 if index($_, $h) == 0; if ($in) { print; last if /\.\s*$/ }' "$1" "$install_txt"; }
  zip_names="$(unzip -Z1 "$packed/velmorin-kit.zip" | LC_ALL=C sort)"
  zip_doc="$(paragraph "velmorin-kit.zip holds" | sed 's/^velmorin-kit\.zip holds//' |
    grep -oE '[A-Za-z0-9_]+(/[A-Za-z0-9_]+)*\.(txt|dll|exe|class)' | LC_ALL=C sort -u)"
  compare_sets "zip entry" "INSTALL.txt (\"velmorin-kit.zip holds ...\")" "$zip_doc" "$zip_names"
  sums_names="$(awk '{ print $2 }' "$packed/SHA256SUMS" | LC_ALL=C sort)"
  sums_doc="$(paragraph "SHA256SUMS lists" | sed 's/^SHA256SUMS lists//' |
    grep -oE '[A-Za-z0-9_-]+(/[A-Za-z0-9_]+)*\.(txt|dll|exe|class|zip)' | LC_ALL=C sort -u)"
  compare_sets "SHA256SUMS name" "INSTALL.txt (\"SHA256SUMS lists ...\")" "$sums_doc" "$sums_names"
  # any other kit/... name in INSTALL.txt must be one SHA256SUMS holds
  while IFS= read -r name; do
    [ -z "$name" ] && continue
    checks=$((checks + 1))
    grep -qxF -- "$name" <<< "$sums_names" || fail "INSTALL.txt names $name, which SHA256SUMS does not hold"
  done < <(grep -oP '(?<![\w/\\])kit/[\w/]+\.\w+' "$install_txt" | sort -u)

  # ---- the setup switches ---------------------------------------------------------------------
  # Those the setup script reads, and the installer system's own /S, /D= and _?=.
  nsi="$repo/installer/velmorin.nsi"
  switches_built="$( { grep -oP '\$\{GetOptions\} \$Switches "\K/[A-Z]+=?' "$nsi"; printf '%s\n' /S /D= '_?='; } | LC_ALL=C sort -u)"
  # a switch: "/NAME=" or "/NAME" on its own, not a part of a path (/LM/W3SVC, a\b, Add/Remove)
  doc_switches() { grep -oP '(?<![\w/\\:.%])(/[A-Z][A-Z0-9]*(?:=|(?![\w/]))|_\?=)' "$1" | LC_ALL=C sort -u; }
  install_switches="$(doc_switches "$install_txt")"
  compare_sets "setup switch" INSTALL.txt "$install_switches" "$switches_built"
  readme_switches="$(doc_switches "$readme")"
  while IFS= read -r s; do
    [ -z "$s" ] && continue
    checks=$((checks + 1))
    grep -qxF -- "$s" <<< "$switches_built" || fail "setup switch: $s in the README is stale (setup does not read it)"
  done <<< "$readme_switches"

}

[ "$messages_only" = 1 ] || check_kit

# ---- the version ----------------------------------------------------------------------------
version="$(head -n 1 "$repo/VERSION")"
checks=$((checks + 1))
if [[ ! "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
  fail "VERSION holds \"$version\", not the kit's version a.b.c.d"
else
  # "Velmorin kit A.B.C.D" and "version A.B.C.D" wherever the documents name the kit's version
  for doc in "$install_txt" "$readme"; do
    named="$(grep -oP '(?:Velmorin kit|[Vv]ersion(?: is(?: the kit.s,)?)?) \K\d+\.\d+\.\d+\.\d+' "$doc" | sort -u)"
    [ -n "$named" ] || fail "$(basename "$doc") does not name the kit's version $version"
    each_missing "$named" "$version" "version: $(basename "$doc") names " ", the kit's (VERSION) is $version"
  done
  newest="$(grep -m1 -oP '^## \K\S+' "$repo/CHANGELOG.md" 2>/dev/null)"
  [ "$newest" = "$version" ] || fail "version: CHANGELOG.md's newest entry is \"${newest:-none}\", the kit's (VERSION) is $version"
fi

# ---- the messages ---------------------------------------------------------------------------
# Each text reduced to its skeleton: every value it shows (a printf conversion, an NSIS
# variable, a <placeholder> of the table) becomes "<>", blanks are collapsed.
skeleton_subs='
  my %seen;
  sub out { my ($t) = @_; $t =~ s/\s+/ /g; $t =~ s/^ | $//g;
            return if $t eq "" || $t eq "<>" || $seen{$t}++; print "$t\n"; }
  sub c_text { my ($lits) = @_; my $t = "";
    $lits =~ s/"\s*PRI\w+\s*"/lld/g;              # "%" PRId64 " reads as %lld
    while ($lits =~ /"((?:[^"\\]|\\.)*)"/g) { $t .= $1 }
    $t =~ s/\\(.)/$1/g;
    $t =~ s/%[-+ #0]*\d*(?:\.\d+)?(?:hh|h|ll|l|z|j)?[diouxXfFeEgGsc]/<>/g;
    return $t; }
  sub slurp { my ($f) = @_; open my $h, "<", $f or die "$f: $!"; local $/; return scalar <$h>; }
  # the extension: the texts of its own pages (var MSG_... = a quoted text; <name> stands
  # for a value); every other text it shows comes from the core message table
  sub extension_pages { my ($repo) = @_;
    for my $f (glob("$repo/extension/*.js")) {
      my $s = slurp($f);
      while ($s =~ /^\s*var\s+MSG_\w+\s*=\s*\x27((?:[^\x27\\\n]|\\.)*)\x27/mg) {
        my $t = $1; $t =~ s/\\(.)/$1/g; $t =~ s/<\w+>/<>/g; out($t);
      }
      # the reports of the extension itself (EXTENSION_TEXTS: NAME: a quoted text; %1, %2 its values)
      if ($s =~ /\bvar\s+EXTENSION_TEXTS\s*=\s*\{(.*?)\n\};/s) {
        my $block = $1;
        while ($block =~ /^\s*[A-Z][A-Z0-9_]*\s*:\s*\x27((?:[^\x27\\\n]|\\.)*)\x27/mg) {
          my $t = $1; $t =~ s/\\(.)/$1/g; $t =~ s/%\d/<>/g; out($t);
        }
      }
    } }
'
code_messages="$(perl -e "use strict; use warnings; $skeleton_subs"'
  my $repo = shift;
  my @c = map { glob("$repo/$_") } qw(core/*.h core/*.cpp plugin/*.h plugin/*.cpp plugin/*/*.h plugin/*/*.cpp
           platform/vcl/*.h platform/forms/*.cpp config_dialog/*.cpp filter/*.cpp);
  for my $f (@c) {
    my $s = slurp($f);
    while ($s =~ /^\s*#define\s+(?:MSG_\w+|HINT_\w+|REG_MSG_\w+|BANNER_FORMAT|RESTART_NOTICE|NOTICE_CAPTION|PRODUCT_BANNER|FILTER_DESC)\s+((?:"(?:[^"\\\n]|\\.)*"\s*(?:PRI\w+\s*)?)+)/mg) { out(c_text($1)) }
    while ($s =~ /\b(?:ReportStatus|LogActivity|FormatOne|ShowException)\([^;"]*?("(?:[^"\\\n]|\\.)*")/g) { out(c_text($1)) }
    # a text made for an exception the dialog shows in its error box
    while ($s =~ /\bsnprintf\(\s*(\w+)\s*,[^;"]*?("(?:[^"\\\n]|\\.)*")[^;]*;(?=.*?\bthrow\s+\w*Exception\(\s*\1\s*\))/sg) { out(c_text($2)) }
  }
  # the setup script: texts it logs, shows or says at its end
  my %def;
  for my $f (glob("$repo/installer/*.nsh"), glob("$repo/installer/*.nsi")) {
    open my $h, "<", $f or die "$f: $!"; while (<$h>) { $def{$1} = $2 if /^!define\s+(\w+)\s+"([^"]*)"/ } }
  for my $f (glob("$repo/installer/*.nsh"), glob("$repo/installer/*.nsi")) {
    open my $h, "<", $f or die "$f: $!"; local $/; my $s = <$h>;
    my $q = qr/("[^"\n]*"|`[^`\n]*`)/;
    my @t;
    push @t, $1 while $s =~ /!insertmacro\s+(?:LOG|FAIL|QUIT_SETUP)\s+$q/g;
    push @t, $1 while $s =~ /\bMessageBox\s+\S+\s+$q/g;
    push @t, $1 while $s =~ /\bDetailPrint\s+$q/g;
    push @t, $1 while $s =~ /StrCpy\s+\$EndNote\s+$q/g;
    # a text built into a variable before it is shown or logged: a sentence (with a
    # blank, ending in a full stop), never a path or a command line
    push @t, $1 while $s =~ /StrCpy\s+\$(?!EndNote\b)\w+\s+((["`])[^\n]* [^\n]*[.!?]\2)(?=[ \t]*(?:;|\n))/g;
    push @t, $1 while $s =~ /Push\s+$q\s*\n\s*Call\s+\$\{UN\}LogLine/g;
    for my $t (@t) {
      $t = substr($t, 1, -1);
      1 while $t =~ s/\$\{(\w+)\}/exists $def{$1} ? $def{$1} : "<>"/e;
      $t =~ s/\$\\r\$\\n//g;
      $t =~ s/\$\w+/<>/g;
      out($t);
    }
  }
  extension_pages($repo);' "$repo")"
# The extension's messages: its pages' texts and every message of the core's table it
# reports by name (a quoted NAME in its scripts that the core's table holds).
extension_messages="$(perl -e "use strict; use warnings; $skeleton_subs"'
  my $repo = shift;
  my %define;
  my $h_text = slurp("$repo/core/messages.h");
  while ($h_text =~ /^\s*#define\s+(MSG_\w+)\s+((?:"(?:[^"\\\n]|\\.)*"\s*(?:PRI\w+\s*)?)+)/mg) { $define{$1} = $2 }
  my %by_name;
  my $table_text = slurp("$repo/core/messages.cpp");
  while ($table_text =~ /\{\s*"(\w+)"\s*,\s*(MSG_\w+)\s*,/g) { $by_name{$1} = $define{$2} if exists $define{$2} }
  my %named;
  for my $f (glob("$repo/extension/*.js")) {
    my $s = slurp($f);
    $named{$1} = 1 while $s =~ /\x27([A-Z][A-Z0-9_]*)\x27/g;
  }
  out(c_text($by_name{$_})) for grep { exists $by_name{$_} } sort keys %named;
  extension_pages($repo);' "$repo")"
# table_lines [PART]: the "> text" lines of INSTALL.txt's table, as skeletons; with PART,
# only those of the part whose heading (a line at the left margin after a blank line)
# starts with PART.
table_lines() {
  perl -ne '
    BEGIN { $part = shift }
    if (/^Messages: what each means and what to do/) { $in = 1; next }
    next unless $in;
    last if /^-{5,}/ && $prev !~ /^Messages/ && $started;
    $started = 1 if /^-{5,}/;
    $prev = $_;
    $here = index($_, $part) == 0 if $part ne "" && /^\S/ && $blank;
    $blank = /^\s*$/;
    next if $part ne "" && !$here;
    if (/^\s+> (.*?)\s*$/) { my $t = $1; $t =~ s/<[^<>]*>/<>/g; $t =~ s/\s+/ /g; print "$t\n" }' "${1:-}" "$install_txt" | LC_ALL=C sort -u
}
table="$(table_lines)"
extension_table="$(table_lines "The browser extension")"
checks=$((checks + 1))
if [ -z "$table" ]; then
  fail "INSTALL.txt has no table of messages (a section \"Messages: what each means and what to do\" with one \"> message\" line per message)"
else
  each_missing "$code_messages" "$table" "message missing from INSTALL.txt's table: " ""
  each_missing "$table" "$code_messages" "message in INSTALL.txt's table that no code shows (stale): " ""
fi
checks=$((checks + 1))
if [ -z "$extension_table" ]; then
  fail "INSTALL.txt's table of messages has no part \"The browser extension ...\" for the extension's messages"
else
  each_missing "$extension_messages" "$extension_table" "extension message missing from the table's part for the extension: " ""
fi
checks=$((checks + 1))
[ "$(wc -l <<< "$code_messages")" -ge 60 ] || fail "only $(wc -l <<< "$code_messages") messages found in the code: the extraction is broken"
checks=$((checks + 1))
[ "$(wc -l <<< "$extension_messages")" -ge 20 ] || fail "only $(wc -l <<< "$extension_messages") extension messages found: the extraction is broken"

if [ "$messages_only" = 1 ]; then
  echo "docs_truth --messages: $checks checks, $failures failed ($(wc -l <<< "$code_messages") messages, $(wc -l <<< "$extension_messages") of the extension)"
else
  echo "docs_truth: $checks checks, $failures failed ($(wc -l <<< "$code_messages") messages, $(wc -l <<< "$extension_messages") of the extension, $(wc -l <<< "$kit_files") kit files)"
fi
[ "$checks" -gt 0 ] || { echo "FAIL: no check ran"; exit 1; }
[ "$failures" = 0 ]
