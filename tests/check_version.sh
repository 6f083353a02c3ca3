#!/bin/sh
# The release is named in three places that readers see: the changelog's newest entry, the version
# the build was configured with, and the header line of each man page. They must agree.
#   check_version.sh CHANGELOG PROJECT_VERSION MAN_PAGE...
changelog=$1 version=$2
shift 2
newest=$(sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' "$changelog")
[ "$newest" = "$version" ] || { echo "the changelog says $newest, the build $version"; exit 1; }
for page in "$@"; do
  grep -q "^\.TH .* \"wordtools $version\"" "$page" || { echo "$page does not say wordtools $version"; exit 1; }
done
echo "wordtools $version everywhere"
