// The earlier entry's panel, kept for the projects saved with it.
FadePanel {
    showsDirection: true
}
