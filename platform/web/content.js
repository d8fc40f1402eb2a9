// Where the browser build's packaged files are: the content and the generated sounds are
// preloaded into these folders of the in-memory file system.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  ENV.FLETCH_CONTENT_DIR = '/content';
  ENV.FLETCH_GENERATED_DIR = '/generated';
});
