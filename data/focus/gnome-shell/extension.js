// GNOME Shell 43 extension of the Vantor mouse suite: tells the mouse
// monitor over D-Bus which window has the focus, so that the mouse can
// follow the application in front. It calls only while the monitor's name is
// on the bus.
'use strict';

const { Gio, GLib } = imports.gi;

const busName = 'io.github.vantor_mouse.FocusWatcher';
const objectPath = '/io/github/vantor_mouse/FocusWatcher';
const interfaceName = 'io.github.vantor_mouse.FocusWatcher';

function windowKey(window) {
    return String(window.get_stable_sequence());
}

class FocusReporter {
    enable() {
        this._windows = new Map(); // MetaWindow -> its signal handler ids
        this._present = false;
        this._focusIdle = 0;
        this._displaySignals = [
            global.display.connect('notify::focus-window', () => this._reportFocus()),
            global.display.connect('window-created', (display, window) => this._watch(window)),
        ];
        for (const actor of global.get_window_actors())
            this._watch(actor.meta_window);
        // The monitor may start after the shell, or restart: it learns
        // everything when its name appears.
        this._nameWatch = Gio.bus_watch_name(Gio.BusType.SESSION, busName,
            Gio.BusNameWatcherFlags.NONE,
            () => {
                this._present = true;
                this._reportAll();
            },
            () => {
                this._present = false;
            });
    }

    disable() {
        if (this._focusIdle)
            GLib.source_remove(this._focusIdle);
        this._focusIdle = 0;
        Gio.bus_unwatch_name(this._nameWatch);
        for (const id of this._displaySignals)
            global.display.disconnect(id);
        for (const [window, ids] of this._windows) {
            for (const id of ids)
                window.disconnect(id);
        }
        this._windows = null;
        this._displaySignals = null;
        this._present = false;
    }

    _watch(window) {
        if (!window || this._windows.has(window))
            return;
        this._windows.set(window, [
            window.connect('notify::title', () => this._reportWindow('Opened', window)),
            window.connect('notify::wm-class', () => this._reportWindow('Opened', window)),
            window.connect('unmanaged', () => this._forget(window)),
        ]);
        this._reportWindow('Opened', window);
    }

    _forget(window) {
        const ids = this._windows.get(window);
        if (!ids)
            return;
        for (const id of ids)
            window.disconnect(id);
        this._windows.delete(window);
        this._call('Closed', [windowKey(window)]);
    }

    // The ids, most specific first: the Wayland or GTK application id, then
    // the X11 WM_CLASS instance and class.
    _reportWindow(method, window) {
        this._call(method, [
            windowKey(window),
            window.get_title() ?? '',
            window.get_gtk_application_id() ?? '',
            window.get_wm_class_instance() ?? '',
            window.get_wm_class() ?? '',
        ]);
    }

    // Once the shell is idle: a focus that passes through no window on its
    // way to the next one (a window closing) is not reported.
    _reportFocus() {
        if (this._focusIdle)
            return;
        this._focusIdle = GLib.idle_add(GLib.PRIORITY_DEFAULT_IDLE, () => {
            this._focusIdle = 0;
            const window = global.display.focus_window;
            if (window)
                this._reportWindow('Activated', window);
            else
                this._call('Activated', ['', '']);
            return GLib.SOURCE_REMOVE;
        });
    }

    _reportAll() {
        for (const window of this._windows.keys())
            this._reportWindow('Opened', window);
        this._reportFocus();
    }

    _call(method, args) {
        if (!this._present)
            return;
        Gio.DBus.session.call(busName, objectPath, interfaceName, method,
            new GLib.Variant(`(${'s'.repeat(args.length)})`, args), null,
            Gio.DBusCallFlags.NO_AUTO_START, -1, null, null);
    }
}

function init() {
    return new FocusReporter();
}
