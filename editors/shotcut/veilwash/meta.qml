import QtQuick 2.0
import org.shotcut.qml 1.0

Metadata {
    type: Metadata.Filter
    objectName: 'veilwash'
    name: qsTr('veilwash Fade')
    keywords: 'veilwash fade in out black alpha opacity'
    mlt_service: 'veilwash'
    qml: 'ui.qml'
}
