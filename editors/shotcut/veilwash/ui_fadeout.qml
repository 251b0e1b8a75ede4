FadePanel {
    fadeInDefault: 0
    anchorDefault: 'end'
}
