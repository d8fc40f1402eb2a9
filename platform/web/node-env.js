// The node build runs as a command-line program on the real file system, so it sees the
// process's environment (HOME, XDG_*, SDL_*) as the native binary does.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  for (var name in process.env) ENV[name] = process.env[name];
});
