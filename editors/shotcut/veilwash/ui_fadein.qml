FadePanel {
    fadeInDefault: 1
    anchorDefault: 'start'
}
