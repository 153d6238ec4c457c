// Loaded into KWin (Plasma 5.27) by the Vantor mouse monitor: tells it over
// D-Bus which window is active, so the mouse can follow the application in
// front. The monitor unloads it again when it ends.
"use strict";

const service = "io.github.vantor_mouse.FocusWatcher";
const path = "/io/github/vantor_mouse/FocusWatcher";
const iface = "io.github.vantor_mouse.FocusWatcher";

// resourceName and resourceClass are byte arrays in Plasma 5 (ArrayBuffer in
// the script engine) and strings in later releases.
function text(value) {
    if (value === undefined || value === null)
        return "";
    if (value instanceof ArrayBuffer) {
        let result = "";
        for (const byte of new Uint8Array(value))
            result += String.fromCharCode(byte);
        return result;
    }
    return String(value);
}

function key(client) {
    return text(client.internalId);
}

function report(method, client) {
    if (!client) {
        callDBus(service, path, iface, method, "", "");
        return;
    }
    callDBus(service, path, iface, method, key(client), text(client.caption),
             text(client.resourceName), text(client.resourceClass));
}

function watch(client) {
    if (!client)
        return;
    report("Opened", client);
    client.captionChanged.connect(() => report("Opened", client));
}

for (const client of workspace.clientList())
    watch(client);
report("Activated", workspace.activeClient);

workspace.clientAdded.connect(watch);
workspace.clientRemoved.connect((client) => {
    if (client)
        callDBus(service, path, iface, "Closed", key(client));
});
workspace.clientActivated.connect((client) => report("Activated", client));
