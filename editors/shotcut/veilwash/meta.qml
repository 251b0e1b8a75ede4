// The one entry of earlier releases, either way by a switch: hidden from the
// list, which offers veilwash Fade In and veilwash Fade Out instead, and
// kept so that projects saved with it open with their panel.
import QtQuick 2.0
import org.shotcut.qml 1.0

Metadata {
    type: Metadata.Filter
    objectName: 'veilwash'
    name: qsTr('veilwash Fade')
    keywords: 'veilwash fade in out black alpha opacity'
    mlt_service: 'veilwash'
    qml: 'ui.qml'
    isHidden: true
}
