// Shotcut's panel for the MLT service veilwash, for the fade-in, the
// fade-out and the earlier entry that had both by a switch. Shotcut's time
// fields count frames, and so does the service: the times are stored as frame
// numbers, counted in the clip from the end the user picks.
import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Shotcut.Controls 1.0 as Shotcut

Item {
    // What a new filter of this entry does: 1 fades in, 0 out; the earlier
    // entry shows the switch instead.
    property int fadeInDefault: 1
    property string anchorDefault: 'start'
    property bool showsDirection: false
    // Set once the fields show the stored times, so that showing them
    // writes nothing back.
    property bool ready: false

    width: 350
    height: 180

    // A time as the service reads it (frames, or a clock value), in frames.
    function frames(name) {
        return Math.round(filter.getDouble(name));
    }

    Component.onCompleted: {
        if (filter.isNew) {
            filter.set('fadein', fadeInDefault);
            filter.set('alphafade', 0);
            filter.set('duration', Math.round(profile.fps));
            filter.set('start', 0);
            filter.set('anchor', anchorDefault);
        }
        anchorChoice.currentIndex = filter.get('anchor') == 'end' ? 1 : 0;
        fadeIn.checked = filter.get('fadein') == 1;
        alphaFade.checked = filter.get('alphafade') == 1;
        durationField.value = frames('duration');
        startField.value = frames('start');
        ready = true;
    }

    GridLayout {
        columns: 2
        anchors.fill: parent
        anchors.margins: 8

        CheckBox {
            id: fadeIn
            objectName: 'fadein'
            Layout.columnSpan: 2
            visible: showsDirection
            text: qsTr('Fade in (off: fade out)')
            onClicked: filter.set('fadein', checked ? 1 : 0)
        }

        CheckBox {
            id: alphaFade
            objectName: 'alphafade'
            Layout.columnSpan: 2
            text: qsTr('Fade the alpha only')
            onClicked: filter.set('alphafade', checked ? 1 : 0)
        }

        Label {
            text: qsTr('Duration')
            Layout.alignment: Qt.AlignRight
        }

        Shotcut.TimeSpinner {
            id: durationField
            objectName: 'duration'
            minimumValue: 0
            maximumValue: 86400 * 120
            undoButtonVisible: false
            saveButtonVisible: false
            onValueChanged: if (ready) filter.set('duration', value)
        }

        Label {
            text: qsTr('Counted from')
            Layout.alignment: Qt.AlignRight
        }

        Shotcut.ComboBox {
            id: anchorChoice
            implicitWidth: 180
            objectName: 'anchor'
            model: [qsTr('the clip\'s start'), qsTr('the clip\'s end')]
            onActivated: filter.set('anchor', currentIndex == 1 ? 'end' : 'start')
        }

        Label {
            text: qsTr('Offset')
            Layout.alignment: Qt.AlignRight
            ToolTip.visible: offsetHover.hovered
            ToolTip.text: qsTr('From the clip\'s start: when the fade begins. From the clip\'s end: how long before the clip\'s last frame it ends.')
            HoverHandler { id: offsetHover }
        }

        Shotcut.TimeSpinner {
            id: startField
            objectName: 'start'
            minimumValue: 0
            maximumValue: 86400 * 120
            undoButtonVisible: false
            saveButtonVisible: false
            onValueChanged: if (ready) filter.set('start', value)
        }

        Item {
            Layout.fillHeight: true
        }
    }
}
