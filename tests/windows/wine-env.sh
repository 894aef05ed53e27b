# Sourced: wine with a prefix, a home and a server of this build's own, so
# that nothing is written into the user's home and no other wine is touched.
#   . tests/windows/wine-env.sh BUILD_FOLDER
# Starts a persistent server (each program would otherwise start one and
# wait for it to go) and makes the prefix; wine_end stops that server.
wine_root="$(cd "$1" && pwd)/wine"
export WINEPREFIX="$wine_root/prefix"
export HOME="$wine_root/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache" XDG_RUNTIME_DIR="$wine_root/run"
# No menu entries, no .NET or HTML engine to install, no debug chatter.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export WINEDEBUG=-all
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
wineserver -p
wine cmd /c exit >/dev/null 2>&1 </dev/null
wine_end() { wineserver -k 2>/dev/null || true; }
