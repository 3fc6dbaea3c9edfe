# The compiler's progress in the verbose output of a pip build: Ninja's "[n/N] ..." lines, indented.
# Used as: ... | sed -un -f scripts/compile-progress.sed
s/^ *\(\[[0-9]*\/[0-9]*\] .*\)$/   \1/p
