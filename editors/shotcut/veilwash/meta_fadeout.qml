import QtQuick 2.0
import org.shotcut.qml 1.0

Metadata {
    type: Metadata.Filter
    objectName: 'veilwashFadeOut'
    name: qsTr('veilwash Fade Out')
    keywords: 'veilwash fade out black alpha opacity'
    mlt_service: 'veilwash'
    qml: 'ui_fadeout.qml'
}
