import QtQuick 2.0
import org.shotcut.qml 1.0

Metadata {
    type: Metadata.Filter
    objectName: 'veilwashFadeIn'
    name: qsTr('veilwash Fade In')
    keywords: 'veilwash fade in black alpha opacity'
    mlt_service: 'veilwash'
    qml: 'ui_fadein.qml'
}
