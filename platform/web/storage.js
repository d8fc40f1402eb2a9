// Saved storage for the browser build: the progress store's folder is an IndexedDB-backed mount,
// read back before the game starts and copied out whenever the game reports a durable write.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var root = '/save';
  ENV.XDG_DATA_HOME = root;
  FS.mkdir(root);
  FS.mount(IDBFS, {}, root);
  addRunDependency('fletch-storage');
  FS.syncfs(true, function (err) {
    if (err) console.warn('[warning] storage: saved progress could not be read: ' + err);
    removeRunDependency('fletch-storage');
  });
  var busy = false, again = false;
  Module.fletchStorage = {
    // One copy at a time; a write during a copy gets one more copy after it.
    save: function () {
      if (busy) { again = true; return; }
      busy = true;
      FS.syncfs(false, function (err) {
        busy = false;
        if (err) console.error('[error] storage: progress could not be saved: ' + err);
        if (again) { again = false; Module.fletchStorage.save(); }
      });
    },
    idle: function () { return !busy && !again; }
  };
});
