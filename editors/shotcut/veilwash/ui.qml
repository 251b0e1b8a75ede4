// Shotcut's panel for frei0r.veilwash. Shotcut's time fields count frames;
// the plug-in takes seconds as text, written as JavaScript's shortest exact
// form of frames / fps, so that it reads back the very double MLT computes
// for the frame times.
import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Shotcut.Controls 1.0 as Shotcut

Item {
    // Opening the panel shows the times to the nearest frame; only an edit
    // writes them back, so a time between frames stays as it was.
    property bool ready: false

    width: 350
    height: 150

    function seconds(frames) {
        return String(frames / profile.fps);
    }

    function frames(name) {
        return Math.round(parseFloat(filter.get(name)) * profile.fps);
    }

    Component.onCompleted: {
        if (filter.isNew) {
            filter.set('fadein', 1);
            filter.set('alphafade', 0);
            filter.set('duration', seconds(Math.round(profile.fps)));
            filter.set('start', '0');
        }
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
            onValueChanged: if (ready) filter.set('duration', seconds(value))
        }

        Label {
            text: qsTr('Start (from the clip\'s in point)')
            Layout.alignment: Qt.AlignRight
        }

        Shotcut.TimeSpinner {
            id: startField
            objectName: 'start'
            minimumValue: 0
            maximumValue: 86400 * 120
            undoButtonVisible: false
            saveButtonVisible: false
            onValueChanged: if (ready) filter.set('start', seconds(value))
        }

        Item {
            Layout.fillHeight: true
        }
    }
}
