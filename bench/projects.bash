# Projects of the benchmark scripts (sourced; not a benchmark).
# write_project TEXT ALIGNMENT FORMAT: proj.tre / proj.tin in the current
# folder, 1,000 topics linked to copies K0001.TXT ... K1000.TXT of the file
# TEXT, a chapter every tenth topic and sections between. Records: heading,
# file name, editor position 1/1/1, width 63, indent 0, the ALIGNMENT letter,
# new page 0, the FORMAT flag (0 or 1). The names of the copies are left in
# the array files.
write_project() {
  local text=$1 alignment=$2 format=$3 i name heading hlen nlen
  files=()
  for i in $(seq -w 1 1000); do
    name="K${i}.TXT"
    cp "$text" "$name"
    files+=("$name")
    heading="Kapitel $i"
    printf -v hlen '%03o' ${#heading}
    printf -v nlen '%03o' ${#name}
    printf "\\$hlen%-160s\\$nlen%-12s\\001\\000\\001\\000\\001\\000\\077\\000$alignment\\000\\00$format" \
      "$heading" "$name"
    if ((10#$i % 10 == 1)); then printf '\001\000' >&3; else printf '\002\000' >&3; fi
  done >proj.tre 3>proj.tin
}
