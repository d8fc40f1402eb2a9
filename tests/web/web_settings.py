# Settings for the browser build from a test: a script that runs before the page's own gives the
# game's Module a settings file and the --settings argument naming it, as the command line would.
import json


def settings_hook(settings):
    return """(function () {
  var settings = %s, held;
  Object.defineProperty(window, 'Module', { configurable: true,
    get: function () { return held; },
    set: function (m) {
      if (m === held) return;
      m.preRun = [].concat(m.preRun || [], function () {
        FS.writeFile('/web-test-settings.json', JSON.stringify(settings));
      });
      m.arguments = (m.arguments || []).concat(['--settings', '/web-test-settings.json']);
      held = m;
    } });
})();""" % json.dumps(settings)
