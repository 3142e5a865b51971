# Sourced by scripts/test and scripts/soak before running the sanitizer build's tests (the
# sanitizer options themselves are in the "asan" test preset).
#
# Mesa's driver is loaded by libGL with dlopen and unloaded again before the leak check, so
# the memory it keeps until exit on purpose would show as leaks from an unknown module that
# no suppression can name. Preloaded, it stays mapped, its frames resolve, and lsan.supp
# suppresses it by name; leaks in the project's own code are still reported. The preload
# puts it before the sanitizer runtime in the link order, hence verify_asan_link_order=0 in
# the preset.
water_preload_dri() {
  local path
  path=$(dpkg-query -L libgl1-mesa-dri 2>/dev/null | grep -m1 '/dri/swrast_dri\.so$' || true)
  [ -n "$path" ] || path="/usr/lib/$(gcc -print-multiarch)/dri/swrast_dri.so"
  if [ ! -e "$path" ]; then
    echo "sanitizers.sh: Mesa's swrast_dri.so not found (scripts/deps installs libgl1-mesa-dri)" >&2
    return 1
  fi
  export LD_PRELOAD="$path${LD_PRELOAD:+:$LD_PRELOAD}"
}
