#!/bin/sh
# The include lines that break the layering, listed file:line; fails when there is any. Each rule
# names the folders whose files it covers and the folders their quoted includes may name
# (system headers in angle brackets are checked by the freestanding symbol check instead).
#   core/object/       the object store: only kernel/ and draw/ below it
#   kernel/ draw/      the ground: nothing above them
#   the subsystems     never system/, which sits above them, nor the hosted kernel or program
#   sdk/ apps/         programs: the SDK and the kernel ABI, never the core's input or service
#                      code, the hosted kernel or the tessera program
#   assets/            the system's own images, freestanding, below the kernels and tools that
#                      make them: nothing but itself
#   hosted/            the hosted kernel: the core's ABI, its TGA reader (to name why a file is
#                      refused), the SDK and the system's own images, never the script language
#                      or the programs above it
#   script/            the script language and PNG files: the hosted kernel below it, never the
#                      tessera program or the QEMU driver that use it
#   baremetal/driver/  the QEMU driver: the script language, the tables it shares with the
#                      bare-metal kernel beside it (scan codes, the kernel's configuration), the
#                      hosted kernel's clock and the system's own images, never the tessera program
#                      (host/)
set -eu
root=$1
cd "$root"

# folders | allowed include prefixes (a regular expression over the quoted path)
rules='core/object|^(core/object|kernel|draw)/
kernel|^kernel/
draw|^(draw|kernel)/
compositor interface input taskbar service core|^(core|compositor|draw|interface|input|kernel|service|taskbar)/
sdk apps|^(sdk|apps|kernel|draw|interface)/
assets|^assets/
hosted|^(hosted|kernel|sdk|assets)/|^draw/tga\.h$
script|^(script|hosted|kernel)/
baremetal/driver|^(baremetal|script|hosted|kernel|assets)/'

broken=$(mktemp)
trap 'rm -f "$broken"' EXIT
echo "$rules" | while IFS='|' read -r folders allowed; do
  # shellcheck disable=SC2086 # the folders are words
  grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' $folders --include='*.h' \
    --include='*.cpp' | awk -v allowed="$allowed" '{
      target = $0
      sub(/^[^"]*"/, "", target)
      sub(/".*$/, "", target)
      if (target !~ allowed) print
    }' >>"$broken"
done
if [ -s "$broken" ]; then
  echo "include lines that break the layering:"
  sort -u "$broken"
  exit 1
fi
echo "includes: every include line keeps to its layer"
