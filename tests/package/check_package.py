#!/usr/bin/env python3
"""Builds the Debian package and checks what it holds, what it depends on and what lintian says.

Usage: check_package.py STEP BINARY_DIR VERSION APP_ID
The step "build" makes the package with `cmake --build BINARY_DIR --target package`, as a user
would; the others read the package it made: its files, its dependencies, what lintian says, that
its programs carry no RUNPATH, that the same commit built again elsewhere gives the same bytes,
and that the package is refused where the tools it needs are missing.
"""

import gzip
import io
from datetime import date
import os
import re
import shutil
import subprocess
import struct
import sys
import tarfile
import tempfile
import xml.etree.ElementTree as ElementTree

APP_ID = None  # the AppStream id, from the command line


def metainfo_path():
    return f"./usr/share/metainfo/{APP_ID}.metainfo.xml"


def multiarch():
    return subprocess.run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"], capture_output=True,
                          text=True, check=True).stdout.strip()


def expected_files():
    """Every regular file the package installs, with its mode; directories are checked apart."""
    return {
        "./usr/bin/anniversaries": "-rwxr-xr-x",
        f"./usr/lib/{multiarch()}/anniversaries/anniversaries-windows.so": "-rw-r--r--",
        f"./usr/lib/{multiarch()}/anniversaries/anniversaries-background": "-rwxr-xr-x",
        f"./usr/lib/{multiarch()}/anniversaries/anniversaries-sync.so": "-rw-r--r--",
        f"./usr/lib/{multiarch()}/anniversaries/anniversaries-sync-ui.so": "-rw-r--r--",
        f"./usr/lib/{multiarch()}/anniversaries/anniversaries-calendar.so": "-rw-r--r--",
        "./usr/share/applications/anniversaries.desktop": "-rw-r--r--",
        "./usr/share/icons/hicolor/scalable/apps/anniversaries.svg": "-rw-r--r--",
        metainfo_path(): "-rw-r--r--",
        "./usr/share/man/man1/anniversaries.1.gz": "-rw-r--r--",
        "./usr/share/doc/anniversaries/copyright": "-rw-r--r--",
        "./usr/share/doc/anniversaries/changelog.gz": "-rw-r--r--",
        "./usr/share/doc/anniversaries/README.md": "-rw-r--r--",
    }

# The ELF files of the package.
PROGRAMS = ["./usr/bin/anniversaries",
            "./usr/lib/{multiarch}/anniversaries/anniversaries-windows.so",
            "./usr/lib/{multiarch}/anniversaries/anniversaries-sync-ui.so",
            "./usr/lib/{multiarch}/anniversaries/anniversaries-calendar.so"]

# The libraries dpkg-shlibdeps must have found for a Qt Widgets program.
EXPECTED_DEPENDS = ["libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6",
                    "libical3"]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(*command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        raise Failure(f"{' '.join(command)} ended with {result.returncode}:\n"
                      f"{result.stdout}{result.stderr}")
    return result.stdout


def cache_value(binary_dir, name):
    """A variable of BINARY_DIR's CMakeCache.txt."""
    with open(os.path.join(binary_dir, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            key, _, value = line.rstrip("\n").partition("=")
            if key.split(":")[0] == name:
                return value
    raise Failure(f"{name} is not in {binary_dir}/CMakeCache.txt")


def package_path(binary_dir, version):
    arch = run("dpkg", "--print-architecture").strip()
    return os.path.join(binary_dir, f"anniversaries_{version}_{arch}.deb")


def extract(deb, path):
    """The bytes of one file in the package."""
    tar = subprocess.Popen(["dpkg-deb", "--fsys-tarfile", deb], stdout=subprocess.PIPE)
    result = subprocess.run(["tar", "-xOf", "-", path], stdin=tar.stdout, capture_output=True)
    tar.stdout.close()
    tar.wait()
    check(result.returncode == 0, f"cannot read {path} from the package: {result.stderr!r}")
    return result.stdout


def build(binary_dir, version):
    deb = package_path(binary_dir, version)
    if os.path.exists(deb):
        os.remove(deb)  # so that what the checks read is what this build made
    run("cmake", "--build", binary_dir, "--target", "package")
    check(os.path.isfile(deb), f"`--target package` made no {os.path.basename(deb)}")


def contents(binary_dir, version):
    deb = package_path(binary_dir, version)
    files, dirs = {}, {}
    for line in run("dpkg-deb", "-c", deb).splitlines():
        mode, owner, _size, _date, _time, path = line.split(maxsplit=5)
        check(owner == "root/root", f"{path} belongs to {owner}, not root/root")
        if mode.startswith("d"):
            dirs[path] = mode
        else:
            files[path] = mode
    expected = expected_files()
    check(set(files) == set(expected),
          f"unexpected files {sorted(set(files) - set(expected))}, "
          f"missing {sorted(set(expected) - set(files))}")
    for path, mode in expected.items():
        check(files[path] == mode, f"{path} has mode {files[path]}, not {mode}")
    for path, mode in dirs.items():
        check(path.startswith("./usr/"), f"{path} lies outside /usr")
        check(mode == "drwxr-xr-x", f"directory {path} has mode {mode}")

    program = extract(deb, "./usr/bin/anniversaries")
    check(program[:4] == b"\x7fELF", "the program is no ELF file")

    # Unpacked, the program finds its windows module where the package put it: with an event
    # due today and no session bus, --notify opens the window from the module, which then keeps
    # running; without the module it would end at once with an error.
    with tempfile.TemporaryDirectory() as root:
        run("dpkg-deb", "-x", deb, root)
        record = bytes([3]) + b"Ann" + bytes(252) + struct.pack("<d", date.today().toordinal())
        with open(os.path.join(root, "tavio.dat"), "wb") as data:
            data.write(record)
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        env.update(HOME=root, XDG_CONFIG_HOME=os.path.join(root, "config"),
                   QT_QPA_PLATFORM="offscreen")
        os.makedirs(env["XDG_CONFIG_HOME"])
        kept = os.path.join(root, "kept.ics")
        with open(os.path.join(env["XDG_CONFIG_HOME"], "Tavio.Ini"), "w") as ini:
            ini.write(f"[Settings]\nScanPeriod=7\n[Export]\nCalendarFile={kept}\n")
        process = subprocess.Popen([os.path.join(root, "usr/bin/anniversaries"), "--notify"],
                                   cwd=root, env=env, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        try:
            _, errors = process.communicate(timeout=3)
            raise Failure(f"the unpacked program ended with {process.returncode}: {errors}")
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()

        # --import and --export run from the calendar module where the package put it: the
        # import's save rewrites the calendar kept up to date, the export writes one.
        with open(os.path.join(root, "guest.vcf"), "w") as card:
            card.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob\r\nBDAY:1985-04-12\r\n"
                       "END:VCARD\r\n")
        program_path = os.path.join(root, "usr/bin/anniversaries")
        for arguments, said in ((["--import", "guest.vcf"], "Added 1 event from guest.vcf"),
                                (["--export", "all.ics"], "Wrote 2 events to")):
            result = subprocess.run([program_path, *arguments], cwd=root, env=env,
                                    capture_output=True, text=True, timeout=60)
            check(result.returncode == 0 and said in result.stdout and not result.stderr,
                  f"the unpacked program's {arguments[0]} ended with {result.returncode}: "
                  f"{result.stdout}{result.stderr}")
        for calendar in (kept, os.path.join(root, "all.ics")):
            with open(calendar, encoding="utf-8") as written:
                text = written.read()
            check(text.count("BEGIN:VEVENT") == 2 and "SUMMARY:Bob's birthday" in text,
                  f"{os.path.basename(calendar)} does not hold both events:\n{text}")
    described = subprocess.run(["file", "-"], input=program, capture_output=True).stdout
    check(b", stripped" in described, f"the program is not stripped: {described!r}")

    # Compressed without a name or time stamp (gzip -n), as lintian wants.
    for path in ("./usr/share/man/man1/anniversaries.1.gz",
                 "./usr/share/doc/anniversaries/changelog.gz"):
        data = extract(deb, path)
        check(data[4:8] == b"\0\0\0\0" and not data[3] & 0x08,
              f"{path} carries a time stamp or a file name")
    manual = gzip.decompress(extract(deb, "./usr/share/man/man1/anniversaries.1.gz")).decode()
    check(re.search(rf'^\.TH ANNIVERSARIES 1 "[0-9-]+" "Anniversaries {re.escape(version)}"',
                    manual, re.M), "the manual page's title line does not carry the version")
    for option in ("list", "tsv", "days", "past", "file", "if\\-due", "notify", "autostart",
                   "import", "dry\\-run", "export", "sync\\-setup", "user", "calendar",
                   "address\\-book", "password\\-command", "trust\\-certificate", "sync",
                   "allow\\-mass\\-removal", "help", "version"):
        check(f"\\-\\-{option}" in manual, f"the manual page does not describe --{option}")
    for name in ("tavio.dat", "Tavio.Ini", "[Sync]", "PasswordCommand", "TrustedCertificate",
                 "AddressBook", "Timeout"):
        check(name in manual, f"the manual page does not name {name}")

    source = cache_value(binary_dir, "CMAKE_HOME_DIRECTORY")
    with open(os.path.join(source, "README.md"), "rb") as readme:
        check(extract(deb, "./usr/share/doc/anniversaries/README.md") == readme.read(),
              "the package's README.md is not the source's")
    check("/usr/share/doc/anniversaries/README.md" in manual.replace("\\", ""),
          "the manual page does not name the README")

    changelog = gzip.decompress(extract(deb, "./usr/share/doc/anniversaries/changelog.gz"))
    check(changelog.decode().startswith(f"anniversaries ({version}) "),
          f"the changelog does not start with version {version}")
    copyright = extract(deb, "./usr/share/doc/anniversaries/copyright").decode()
    check(copyright.startswith(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"),
        "the copyright file is not in the machine-readable format")
    check("License: GPL-3+" in copyright, "the copyright file names no GPL-3+ licence")

    metainfo = ElementTree.fromstring(extract(deb, metainfo_path()))
    check(metainfo.findtext("id") == APP_ID, f"metainfo id {metainfo.findtext('id')!r}")
    check(metainfo.findtext("launchable[@type='desktop-id']") == "anniversaries.desktop",
          "the metainfo launches no anniversaries.desktop")
    releases = [r.get("version") for r in metainfo.iter("release")]
    check(releases[:1] == [version], f"the metainfo's newest release is {releases[:1]}")


def depends(binary_dir, version):
    deb = package_path(binary_dir, version)
    fields = {name: run("dpkg-deb", "-f", deb, name).strip()
              for name in ("Package", "Version", "Architecture", "Depends", "Recommends")}
    check(fields["Package"] == "anniversaries", f"Package: {fields['Package']}")
    check(fields["Version"] == version, f"Version: {fields['Version']}, not {version}")
    check(fields["Architecture"] == run("dpkg", "--print-architecture").strip(),
          f"Architecture: {fields['Architecture']}")
    # "libqt6core6 (>= 6.4.0), libc6 (>= 2.34)" -> {"libqt6core6", "libc6"}
    names = {re.split(r"[\s(]", item.strip())[0] for item in fields["Depends"].split(",")}
    missing = [name for name in EXPECTED_DEPENDS if name not in names]
    check(not missing, f"Depends lacks {missing}: {fields['Depends']}")
    check("qt6-wayland" in fields["Recommends"].split(", "),
          f"Recommends: {fields['Recommends']!r}, without qt6-wayland")


def lintian(binary_dir, version):
    deb = package_path(binary_dir, version)
    # Information tags are shown for the log; errors and warnings fail.
    result = subprocess.run(["lintian", "--fail-on", "error,warning", "--display-info", deb],
                            capture_output=True, text=True)
    print(result.stdout, end="")
    check(result.returncode == 0,
          f"lintian ended with {result.returncode}:\n{result.stdout}{result.stderr}")


def runpath(binary_dir, version):
    # The system's directories hold every library they need; a RUNPATH would make the loader
    # search elsewhere first.
    deb = package_path(binary_dir, version)
    with tempfile.TemporaryDirectory() as root:
        run("dpkg-deb", "-x", deb, root)
        for program in PROGRAMS:
            path = os.path.join(root, program.format(multiarch=multiarch()))
            dynamic = run("readelf", "--dynamic", "--wide", path)
            check("(NEEDED)" in dynamic, f"readelf shows no dynamic section of {program}")
            paths = [line.strip() for line in dynamic.splitlines()
                     if "(RUNPATH)" in line or "(RPATH)" in line]
            check(not paths, f"{program} carries {paths}")


def commit_time(binary_dir, source):
    """What the package's files are dated: SOURCE_DATE_EPOCH, else the source's last commit,
    else (no git, or no checkout) the release date the build took from the changelog."""
    if "SOURCE_DATE_EPOCH" in os.environ:
        return int(os.environ["SOURCE_DATE_EPOCH"])
    try:
        result = subprocess.run(["git", "-C", source, "log", "-1", "--format=%ct"],
                                capture_output=True, text=True)
        if result.returncode == 0 and result.stdout.strip().isdigit():
            return int(result.stdout)
    except OSError:  # no git to run
        pass
    with open(os.path.join(binary_dir, "CPackConfig.cmake"), encoding="utf-8") as config:
        found = re.search(r'set\(CPACK_TAVIO_RELEASE_EPOCH "([0-9]+)"\)', config.read())
    check(found, "CPackConfig.cmake names no release date")
    return int(found.group(1))


def reproducible(binary_dir, version):
    # The same source built again in another folder, at another time: the same bytes.
    deb = package_path(binary_dir, version)
    source = cache_value(binary_dir, "CMAKE_HOME_DIRECTORY")
    with tempfile.TemporaryDirectory(prefix="anniversaries-again-") as again:
        run("cmake", "-S", source, "-B", again, "-G", cache_value(binary_dir, "CMAKE_GENERATOR"),
            "-DCMAKE_BUILD_TYPE=" + cache_value(binary_dir, "CMAKE_BUILD_TYPE"),
            "-DCMAKE_CXX_COMPILER=" + cache_value(binary_dir, "CMAKE_CXX_COMPILER"),
            "-DTAVIO_TESTS=OFF")
        run("cmake", "--build", again, "--parallel", "4", "--target", "package")
        with open(deb, "rb") as first, open(package_path(again, version), "rb") as second:
            same = first.read() == second.read()
        if not same:
            differing = run("sh", "-c", 'cmp "$0" "$1" || true', deb, package_path(again, version))
            raise Failure(f"built again, the package differs: {differing.strip()}")
    # Dated by the commit, not by the build.
    expected = commit_time(binary_dir, source)
    if expected is not None:
        data = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], capture_output=True,
                              check=True).stdout
        with tarfile.open(fileobj=io.BytesIO(data)) as tar:
            dated = [(m.name, m.mtime) for m in tar.getmembers() if m.mtime != expected]
        check(not dated, f"files not dated {expected}: {dated[:3]}")


# (name, tools hidden): each a package the Debian package step needs.
MISSING_TOOLS = [
    ("without dpkg-shlibdeps", ["dpkg-shlibdeps"]),
    ("without file", ["file"]),
    ("without either", ["dpkg-shlibdeps", "file"]),
]
DEBIAN_PACKAGE_OF = {"dpkg-shlibdeps": "dpkg-dev", "file": "file"}


def refuses(binary_dir, version):
    # Each tool is hidden in a mount namespace of its own, by /dev/null bound over it: the real
    # machine without the package, and nothing changes outside.
    if subprocess.run(["unshare", "--mount", "true"], capture_output=True).returncode != 0:
        print("SKIP package refuses: no mount namespace here (needs root)")
        sys.exit(77)
    for name, tools in MISSING_TOOLS:
        with tempfile.TemporaryDirectory(prefix="anniversaries-refused-") as out:
            hide = "".join(f'mount --bind /dev/null "{shutil.which(tool)}" && '
                           for tool in tools if shutil.which(tool))
            result = subprocess.run(
                ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                 hide + 'exec cpack --config "$0/CPackConfig.cmake" -B "$1"', binary_dir, out],
                capture_output=True, text=True)
            said = result.stdout + result.stderr
            check(result.returncode != 0, f"{name}: cpack made a package:\n{said}")
            for tool in tools:
                check(f"the Debian package {DEBIAN_PACKAGE_OF[tool]}" in " ".join(said.split()),
                      f"{name}: the message names no {DEBIAN_PACKAGE_OF[tool]}:\n{said}")
            debs = [f for _, _, files in os.walk(out) for f in files if f.endswith(".deb")]
            check(not debs, f"{name}: still made {debs}")


STEPS = {"build": build, "contents": contents, "depends": depends, "lintian": lintian,
         "runpath": runpath, "reproducible": reproducible, "refuses": refuses}

if __name__ == "__main__":
    if len(sys.argv) != 5 or sys.argv[1] not in STEPS:
        sys.exit(f"usage: {sys.argv[0]} {{{','.join(STEPS)}}} BINARY_DIR VERSION APP_ID")
    step, binary_dir, version, APP_ID = sys.argv[1:]
    try:
        STEPS[step](binary_dir, version)
    except Failure as failure:
        print(f"FAIL package {step}: {failure}", file=sys.stderr)
        sys.exit(1)
    print(f"PASS package {step}")
