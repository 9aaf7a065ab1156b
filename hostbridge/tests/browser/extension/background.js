// Sends each request to the host through runtime.sendNativeMessage and
// through a connectNative port, then hands every reply (or the error the
// browser raised) to the reporter host, which writes them where the test
// reads them.
"use strict";

const kHost = "zenk.hostbridge";
const kReporter = "zenk.hostbridge_report";

// The host's limit: bodies of 102,400 bytes or more are refused.
const kLongestBody = 102399;

// `request` with a "pad" member so that its JSON text is exactly `size` bytes.
function padded(request, size) {
  const withPad = Object.assign({}, request, {pad: ""});
  const bare = JSON.stringify(withPad).length;
  withPad.pad = "x".repeat(size - bare);
  return withPad;
}

const kVersion = {command: "GetVersion", data: {}};

const kRequests = [
  ["version", kVersion],
  ["version_array_form", ["GetVersion", {}]],
  ["install_id", {command: "GetInstallId", data: {}}],
  ["launch", {command: "LaunchQuorvex", data: {url: "HTTPS://Example.ORG"}}],
  ["launch_private", {command: "LaunchQuorvexPrivate", data: {url: "https://example.org/a b"}}],
  ["scheme_refused", {command: "LaunchQuorvex", data: {url: "ftp://example.org/"}}],
  ["not_a_url", {command: "LaunchQuorvex", data: {url: "example"}}],
  ["bad_domain", {command: "LaunchQuorvex", data: {url: "https://exa mple.org/"}}],
  ["no_url", {command: "LaunchQuorvex", data: {}}],
  ["unknown_command", {command: "getversion", data: {}}],
  ["no_data", {command: "GetVersion"}],
  ["data_not_object", {command: "GetVersion", data: []}],
  ["not_an_object", "GetVersion"],
  ["number", 7],
  ["longest_body", padded(kVersion, kLongestBody)],
  ["one_byte_too_long", padded(kVersion, kLongestBody + 1)],
  ["one_mib", padded(kVersion, 1024 * 1024)],
];

function outcome(promise) {
  return promise.then(reply => JSON.stringify(reply), error => "error: " + error.message);
}

function through_port(request) {
  return new Promise((resolve, reject) => {
    const port = browser.runtime.connectNative(kHost);
    let reply = null;
    port.onMessage.addListener(message => { reply = message; });
    port.onDisconnect.addListener(p => {
      if (reply !== null) resolve(reply);
      else reject(p.error || new Error("disconnected without a reply"));
    });
    port.postMessage(request);
  });
}

async function run() {
  const results = [];
  // One at a time: the launch requests record the engine's starts in order.
  for (const [name, request] of kRequests) {
    results.push([name, "sendNativeMessage",
                  await outcome(browser.runtime.sendNativeMessage(kHost, request))]);
    results.push([name, "connectNative", await outcome(through_port(request))]);
  }
  await browser.runtime.sendNativeMessage(kReporter, {results});
}

run();
