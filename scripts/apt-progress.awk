# apt-get's progress in a few lines, indented: what it downloads, then dpkg's "Progress: [ n%]" at each
# tenth (apt-get -qq prints nothing for minutes while it installs a browser, -q a line per step of each
# of its packages).
# Used as: apt-get install -q -o Dpkg::Progress=1 -o Dpkg::Use-Pty=0 ... | awk -f scripts/apt-progress.awk
/^Need to get / { print "   " $0; fflush() }
/^Progress: \[ *[0-9]+%\]/ {
    percent = $0
    gsub(/[^0-9]/, "", percent)
    percent += 0
    if (percent >= shown + 10) {
        shown = percent - percent % 10
        print "   installed " shown " %"
        fflush()
    }
}
