#!/usr/bin/env python3
"""The include-layer check finds what it is there to find: each case writes a
small tree of files, runs the check program on it and compares the lines it
prints (each fault starts with the file and line of the include) and its exit
status with what the case's includes should give."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_include_layers.py")

# (name, {file: text}, faults the check must print, in its order)
CASES = [
    ("downward includes pass",
     {"platform/carbon/MacTypes.h": "#pragma once\n",
      "engine/CDRE.h": '#include "platform/carbon/MacTypes.h"\n',
      "model/DRInst.h": '#include "engine/CDRE.h"\n#include <vector>\n',
      "app/DorvuApp.cpp": '#include "model/DRInst.h"\n',
      "plugins/vst/DorvuVST.cpp": '#include "model/DRInst.h"\n',
      "tools/render/dorvu-render.cpp": '#include "model/DRInst.h"\n#include "MidiFile.h"\n',
      "tools/render/MidiFile.h": "#pragma once\n"},
     []),
    ("engine including the model",
     {"model/InstRecords.h": "#pragma once\n",
      "engine/CDRE.h": '#pragma once\n\n#include "model/InstRecords.h"\n'},
     ['engine/CDRE.h:3: #include "model/InstRecords.h"  (engine may not include model)']),
    ("model including a plug-in, found beside the including file",
     {"plugins/common/DRDocBase.h": "#pragma once\n",
      "model/DRDoc.h": '#include "../plugins/common/DRDocBase.h"\n'},
     ['model/DRDoc.h:1: #include "../plugins/common/DRDocBase.h"  (model may not include plugins)']),
    ("sideways between the top layers",
     {"plugins/common/NavChooser.h": "#pragma once\n",
      "app/Menus.cpp": '  #  include "plugins/common/NavChooser.h"\n',
      "tools/render/Tool.cpp": '#include "app/Menus.cpp"\n'},
     ['app/Menus.cpp:1: #  include "plugins/common/NavChooser.h"  (app may not include plugins)',
      'tools/render/Tool.cpp:1: #include "app/Menus.cpp"  (tools may not include app)']),
    ("tests, fuzz targets and benchmarks include anything",
     {"app/DorvuApp.h": "#pragma once\n",
      "plugins/vst/DorvuVST.h": "#pragma once\n",
      "tests/app/StartupTest.cpp": '#include "app/DorvuApp.h"\n#include "plugins/vst/DorvuVST.h"\n',
      "fuzz/drop.cpp": '#include "app/DorvuApp.h"\n',
      "bench/load/LoadBench.cpp": '#include "plugins/vst/DorvuVST.h"\n'},
     []),
    ("foundation's layers: windows and sample files stand on utilities only, the engine on utilities",
     {"foundation/utilities/StringUtils.h": '#include "platform/carbon/MacTypes.h"\n',
      "platform/carbon/MacTypes.h": "#pragma once\n",
      "foundation/windows/CError.h": '#include "foundation/utilities/StringUtils.h"\n',
      "foundation/samplefiles/CAIFFFile.h": '#include "foundation/utilities/StringUtils.h"\n'
                                            '#include "foundation/windows/CError.h"\n',
      "foundation/utilities/TList.h": '#include "foundation/samplefiles/CAIFFFile.h"\n',
      "foundation/windows/CMessage.h": '#include "foundation/samplefiles/CAIFFFile.h"\n',
      "foundation/Loose.h": '#include "foundation/utilities/StringUtils.h"\n',
      "engine/CDRE.h": '#include "foundation/utilities/StringUtils.h"\n#include "foundation/windows/CError.h"\n',
      "model/SampleLoaders.cpp": '#include "foundation/samplefiles/CAIFFFile.h"\n#include "foundation/windows/CError.h"\n'},
     ['engine/CDRE.h:2: #include "foundation/windows/CError.h"  (engine may not include foundation/windows)',
      "foundation/Loose.h:1: #include \"foundation/utilities/StringUtils.h\"  (folder 'foundation' is in no layer)",
      'foundation/samplefiles/CAIFFFile.h:2: #include "foundation/windows/CError.h"  '
      '(foundation/samplefiles may not include foundation/windows)',
      'foundation/utilities/TList.h:1: #include "foundation/samplefiles/CAIFFFile.h"  '
      '(foundation/utilities may not include foundation/samplefiles)',
      'foundation/windows/CMessage.h:1: #include "foundation/samplefiles/CAIFFFile.h"  '
      '(foundation/windows may not include foundation/samplefiles)']),
    ("a folder in no layer",
     {"platform/carbon/Files.h": "#pragma once\n",
      "extras/Thing.cpp": '#include "platform/carbon/Files.h"\n'},
     ['extras/Thing.cpp:1: #include "platform/carbon/Files.h"  (folder \'extras\' is in no layer)']),
    ("a loop of three headers",
     {"model/A.h": '#include "model/B.h"\n',
      "model/B.h": '#include "model/C.h"\n',
      "model/C.h": '#include "A.h"\n',
      "model/A.cpp": '#include "model/A.h"\n'},
     ["include cycle: model/A.h -> model/B.h -> model/C.h -> model/A.h"]),
    ("a header including itself",
     {"engine/Self.h": '#include "engine/Self.h"\n'},
     ["include cycle: engine/Self.h -> engine/Self.h"]),
    ("build folders and includes outside the tree are not read",
     {"engine/CDRE.h": '#include "FL/Fl.H"\n#include "../../elsewhere.h"\n',
      "build-asan/generated/model/X.h": '#include "app/DorvuApp.h"\n',
      "app/DorvuApp.h": "#pragma once\n"},
     []),
]


class IncludeLayerCheck(unittest.TestCase):
    def test_cases(self):
        for name, files, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as tree:
                for path, text in files.items():
                    os.makedirs(os.path.join(tree, os.path.dirname(path)), exist_ok=True)
                    with open(os.path.join(tree, path), "w") as f:
                        f.write(text)
                run = subprocess.run([sys.executable, CHECK, tree], capture_output=True, text=True, timeout=60)
                printed = run.stdout.splitlines()
                self.assertEqual(printed[:-1], expected, run.stdout + run.stderr)
                self.assertEqual(run.returncode, 1 if expected else 0, run.stdout + run.stderr)


if __name__ == "__main__":
    unittest.main()
