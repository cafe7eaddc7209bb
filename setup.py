# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the extension _zelkon with the project's own CMake build (the module's target only, in
# build/ under setuptools' temporary folder) and packs it with python/zelkon and the bundled
# parameter files.
import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.build_py import build_py

SOURCE_DIR = pathlib.Path(__file__).resolve().parent
PARAMETER_FILES = ["protor.radii", "standard.asa", "kyte_doolittle.hpb", "aa_contacts.txt"]


class CMakeExtension(build_ext):
    def build_extension(self, extension):
        build_dir = pathlib.Path(self.build_temp).resolve() / "cmake"
        configure = ["cmake", "-S", str(SOURCE_DIR), "-B", str(build_dir), "-DCMAKE_BUILD_TYPE=Release",
                     "-DPython3_EXECUTABLE=" + sys.executable, "-DZELKON_BUILD_GUI=OFF", "-DZELKON_BUILD_TESTS=OFF"]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        if shutil.which("ccache"):
            configure += ["-DCMAKE_CXX_COMPILER_LAUNCHER=ccache", "-DCMAKE_C_COMPILER_LAUNCHER=ccache"]
        subprocess.check_call(configure)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        subprocess.check_call(["cmake", "--build", str(build_dir), "--target", "_zelkon", "--parallel", jobs])
        built = next((build_dir / "python" / "zelkon").glob("_zelkon*.so"))
        target = pathlib.Path(self.get_ext_fullpath(extension.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


class PackageWithData(build_py):
    # The bundled parameter files travel inside the package, where it finds them once the
    # source tree is gone.
    def run(self):
        super().run()
        data = pathlib.Path(self.build_lib) / "zelkon" / "data"
        data.mkdir(parents=True, exist_ok=True)
        for name in PARAMETER_FILES:
            shutil.copyfile(SOURCE_DIR / "data" / name, data / name)


setup(
    packages=["zelkon"],
    package_dir={"": "python"},
    package_data={"zelkon": ["__init__.pyi", "py.typed"]},
    ext_modules=[Extension("zelkon._zelkon", sources=[])],
    cmdclass={"build_ext": CMakeExtension, "build_py": PackageWithData},
    zip_safe=False,
)
