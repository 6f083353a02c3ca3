#!/bin/sh
# The release is named in the places that readers see, and debian/changelog is where it is
# written: its newest entry gives the version the build was configured with and the header line of
# each man page, and wordtools.spec's Version, its %changelog and NEWS list the same releases, with
# the same dates, newest first.
#   check_version.sh SOURCE_DIR PROJECT_VERSION MAN_PAGE...
source=$1 version=$2
shift 2
newest=$(sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' "$source/debian/changelog")
[ "$newest" = "$version" ] || { echo "the changelog says $newest, the build $version"; exit 1; }
for page in "$@"; do
  grep -q "^\.TH .* \"wordtools $version\"" "$page" || { echo "$page does not say wordtools $version"; exit 1; }
done
recipe=$source/packaging/rpm/wordtools.spec
recipe_version=$(sed -n 's/^Version: *//p' "$recipe")
[ "$recipe_version" = "$version" ] || { echo "wordtools.spec says Version $recipe_version, the changelog $version"; exit 1; }

# Each release as "VERSION YYYY-MM-DD", a line each, newest first.
months=JanFebMarAprMayJunJulAugSepOctNovDec
from_debian=$(awk -v months=$months '
  /^wordtools \(/ { version = substr($2, 2, length($2) - 2) }
  /^ -- / { sub(/.*>  [A-Z][a-z][a-z], /, ""); split($0, d, " ")
            printf "%s %04d-%02d-%02d\n", version, d[3], (index(months, d[2]) + 2) / 3, d[1] }' "$source/debian/changelog")
from_recipe=$(awk -v months=$months '
  /^%changelog/ { on = 1; next }
  on && /^\* / { version = $NF; sub(/-[^-]*$/, "", version)
                 printf "%s %04d-%02d-%02d\n", version, $5, (index(months, $3) + 2) / 3, $4 }' "$recipe")
from_news=$(sed -n 's/^wordtools \([^ ]*\) (\([0-9-]*\))$/\1 \2/p' "$source/NEWS")
[ "$from_recipe" = "$from_debian" ] ||
  { printf 'wordtools.spec %%changelog lists\n%s\nwhere debian/changelog lists\n%s\n' "$from_recipe" "$from_debian"; exit 1; }
[ "$from_news" = "$from_debian" ] ||
  { printf 'NEWS lists\n%s\nwhere debian/changelog lists\n%s\n' "$from_news" "$from_debian"; exit 1; }
echo "wordtools $version everywhere; $(printf '%s\n' "$from_debian" | wc -l) releases alike in the changelogs and NEWS"
