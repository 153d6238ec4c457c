// Runs the KWin script and the GNOME Shell extension against stand-ins for
// the desktop's scripting objects and checks the calls they make:
//   node desktopscripts.test.js KWIN_SCRIPT GNOME_EXTENSION_JS
// Exits non-zero with the first difference.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');

const [kwinScript, gnomeExtension] = process.argv.slice(2);
const busName = 'io.github.vantor_mouse.FocusWatcher';
const objectPath = '/io/github/vantor_mouse/FocusWatcher';

function signal() {
    const handlers = [];
    return {
        connect: (handler) => handlers.push(handler),
        emit: (...args) => handlers.forEach((handler) => handler(...args)),
    };
}

// ---- KWin (Plasma 5.27 scripting API) --------------------------------------
function latin1(text) {
    return new Uint8Array([...text].map((c) => c.charCodeAt(0))).buffer;
}

function kwinClient(id, caption, name, resourceClass, asBytes) {
    return {
        internalId: `{${id}}`,
        caption,
        resourceName: asBytes ? latin1(name) : name,
        resourceClass: asBytes ? latin1(resourceClass) : resourceClass,
        captionChanged: signal(),
    };
}

function testKWin() {
    const calls = [];
    const kate = kwinClient('a', 'notes', 'kate', 'org.kde.kate', true);
    const konsole = kwinClient('b', 'shell', 'konsole', 'org.kde.konsole', false);
    const workspace = {
        clientList: () => [kate, konsole],
        activeClient: kate,
        clientAdded: signal(),
        clientRemoved: signal(),
        clientActivated: signal(),
    };
    const callDBus = (service, path, iface, method, ...args) => {
        assert.deepEqual([service, path, iface], [busName, objectPath, busName]);
        calls.push([method, ...args]);
    };
    new Function('workspace', 'callDBus', fs.readFileSync(kwinScript, 'utf8'))(workspace, callDBus);

    // At the start: every window, then the active one. Byte-array resource
    // names (Plasma 5) read as text.
    assert.deepEqual(calls.splice(0), [
        ['Opened', '{a}', 'notes', 'kate', 'org.kde.kate'],
        ['Opened', '{b}', 'shell', 'konsole', 'org.kde.konsole'],
        ['Activated', '{a}', 'notes', 'kate', 'org.kde.kate'],
    ]);
    workspace.clientActivated.emit(konsole);
    workspace.clientActivated.emit(null);
    konsole.caption = 'build';
    konsole.captionChanged.emit();
    const dolphin = kwinClient('c', 'home', 'dolphin', 'org.kde.dolphin', true);
    workspace.clientAdded.emit(dolphin);
    workspace.clientRemoved.emit(konsole);
    assert.deepEqual(calls.splice(0), [
        ['Activated', '{b}', 'shell', 'konsole', 'org.kde.konsole'],
        ['Activated', '', ''],
        ['Opened', '{b}', 'build', 'konsole', 'org.kde.konsole'],
        ['Opened', '{c}', 'home', 'dolphin', 'org.kde.dolphin'],
        ['Closed', '{b}'],
    ]);
}

// ---- GNOME Shell 43 (GJS, Mutter) ------------------------------------------
// GObject-style signals: connect returns an id, disconnect takes it.
class Emitter {
    constructor() {
        this.handlers = new Map();
        this.next = 1;
    }
    connect(name, handler) {
        this.handlers.set(this.next, [name, handler]);
        return this.next++;
    }
    disconnect(id) {
        assert.ok(this.handlers.delete(id), `unknown handler ${id}`);
    }
    emit(name, ...args) {
        for (const [signalName, handler] of [...this.handlers.values()]) {
            if (signalName === name)
                handler(this, ...args);
        }
    }
}

class MetaWindow extends Emitter {
    constructor(sequence, title, gtkId, instance, wmClass) {
        super();
        Object.assign(this, { sequence, title, gtkId, instance, wmClass });
    }
    get_stable_sequence() { return this.sequence; }
    get_title() { return this.title; }
    get_gtk_application_id() { return this.gtkId; }
    get_wm_class_instance() { return this.instance; }
    get_wm_class() { return this.wmClass; }
}

function testGnome() {
    const calls = [];
    const watches = new Map();
    const Gio = {
        BusType: { SESSION: 2 },
        BusNameWatcherFlags: { NONE: 0 },
        DBusCallFlags: { NO_AUTO_START: 1 },
        bus_watch_name(type, name, flags, appeared, vanished) {
            assert.equal(name, busName);
            watches.set(7, { appeared, vanished });
            return 7;
        },
        bus_unwatch_name(id) {
            assert.ok(watches.delete(id));
        },
        DBus: {
            session: {
                call(name, path, iface, method, parameters, replyType, flags) {
                    assert.deepEqual([name, path, iface], [busName, objectPath, busName]);
                    assert.equal(flags, Gio.DBusCallFlags.NO_AUTO_START);
                    assert.equal(parameters.signature, `(${'s'.repeat(parameters.values.length)})`);
                    calls.push([method, ...parameters.values]);
                },
            },
        },
    };
    const idle = new Map(); // source id -> callback
    let nextSource = 100;
    const runIdle = () => {
        for (const [id, callback] of [...idle]) {
            idle.delete(id);
            assert.equal(callback(), GLib.SOURCE_REMOVE);
        }
    };
    const GLib = {
        PRIORITY_DEFAULT_IDLE: 200,
        SOURCE_REMOVE: false,
        idle_add(priority, callback) {
            idle.set(nextSource, callback);
            return nextSource++;
        },
        source_remove(id) {
            assert.ok(idle.delete(id));
        },
        Variant: class {
            constructor(signature, values) {
                this.signature = signature;
                this.values = values;
            }
        },
    };
    const files = new MetaWindow(3, 'Home', 'org.gnome.Nautilus', 'org.gnome.Nautilus',
        'org.gnome.Nautilus');
    const display = new Emitter();
    display.focus_window = files;
    const global = { display, get_window_actors: () => [{ meta_window: files }] };
    const init = new Function('imports', 'global',
        `${fs.readFileSync(gnomeExtension, 'utf8')}\nreturn init;`)({ gi: { Gio, GLib } }, global);

    const extension = init();
    extension.enable();
    // Silent until the monitor's name is on the bus; then everything at once.
    assert.deepEqual(calls, []);
    watches.get(7).appeared();
    runIdle();
    assert.deepEqual(calls.splice(0), [
        ['Opened', '3', 'Home', 'org.gnome.Nautilus', 'org.gnome.Nautilus', 'org.gnome.Nautilus'],
        ['Activated', '3', 'Home', 'org.gnome.Nautilus', 'org.gnome.Nautilus', 'org.gnome.Nautilus'],
    ]);

    const xterm = new MetaWindow(4, 'xterm', null, 'xterm', 'XTerm');
    display.emit('window-created', xterm);
    // The focus passes through no window on its way to xterm: one report.
    display.focus_window = null;
    display.emit('notify::focus-window');
    display.focus_window = xterm;
    display.emit('notify::focus-window');
    runIdle();
    xterm.title = 'make';
    xterm.emit('notify::title');
    display.focus_window = null;
    display.emit('notify::focus-window');
    runIdle();
    xterm.emit('unmanaged');
    assert.equal(xterm.handlers.size, 0, 'a closed window keeps no handlers');
    assert.deepEqual(calls.splice(0), [
        ['Opened', '4', 'xterm', '', 'xterm', 'XTerm'],
        ['Activated', '4', 'xterm', '', 'xterm', 'XTerm'],
        ['Opened', '4', 'make', '', 'xterm', 'XTerm'],
        ['Activated', '', ''],
        ['Closed', '4'],
    ]);

    // The monitor gone: nothing is sent.
    watches.get(7).vanished();
    display.emit('notify::focus-window');
    runIdle();
    assert.deepEqual(calls, []);

    // Disabled with a report still waiting for the idle moment: dropped.
    display.emit('notify::focus-window');
    extension.disable();
    assert.equal(idle.size, 0);
    assert.equal(display.handlers.size, 0);
    assert.equal(files.handlers.size, 0);
    assert.equal(watches.size, 0);
}

testKWin();
testGnome();
console.log('desktop scripts: ok');
