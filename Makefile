# Every target sets up .venv (Python 3.13) itself; rebuilds are incremental.
SHELL := /bin/bash
.DEFAULT_GOAL := test

# A python3.13 on PATH only if it really runs (a pyenv shim may refuse), else one
# installed under pyenv's root, else the system's own.
PYTHON313 := $(shell for p in python3.13 "$$(pyenv root 2>/dev/null)"/versions/3.13*/bin/python3.13 \
                 "$$HOME"/.pyenv/versions/3.13*/bin/python3.13 /usr/local/bin/python3.13 \
                 /usr/bin/python3.13 python3; do \
               if "$$p" -c 'import sys; sys.exit(sys.version_info[:2] != (3, 13))' >/dev/null 2>&1; then \
                 command -v "$$p"; break; fi; done)

VENV := .venv
PY := $(VENV)/bin/python
SOURCES := $(shell find cpp python -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.py' \) 2>/dev/null) \
           CMakeLists.txt pyproject.toml
ASAN_DIR := build/asan

.PHONY: install test demo bench test-asan format clean

$(VENV)/.tools:
	@test -n "$(PYTHON313)" || { echo "no Python 3.13 interpreter found" >&2; exit 1; }
	$(PYTHON313) -m venv $(VENV)
	$(PY) -m pip install --quiet --upgrade pip
	$(PY) -m pip install --quiet "scikit-build-core>=0.10" "cmake>=3.26" ninja pytest sortedcontainers "highspy>=1.16.1,<1.17"
	touch $@

$(VENV)/.installed: $(VENV)/.tools $(SOURCES)
	$(PY) -m pip install --quiet --no-build-isolation ".[test]"
	touch $@

install: $(VENV)/.installed

# The subsystems of cpp/knowledge_base include one another without a cycle, then the suite.
test: install
	$(PY) tools/include_layers.py
	cd tests && ../$(PY) -m pytest

demo: install
	$(PY) examples/demo.py

# The bench extra of pyproject.toml, installed beside the package (plots only).
$(VENV)/.bench: $(VENV)/.installed pyproject.toml
	$(PY) -m pip install --quiet $$($(PY) -c "import tomllib; \
	  print(' '.join(tomllib.load(open('pyproject.toml', 'rb'))['project']['optional-dependencies']['bench']))")
	touch $@

# The programs of the test suite and of random knowledge bases, solved again by SCIP.
DIFFERENTIAL := build/milp-differential

bench: install $(VENV)/.bench
	@for script in bench/*.py; do echo "== $$script"; $(PY) $$script || exit 1; done
	@echo "== tools/milp_differential.py"
	rm -rf $(DIFFERENTIAL)
	$(PY) tools/milp_differential.py collect-tests $(DIFFERENTIAL) > /dev/null || true
	$(PY) tools/milp_differential.py collect-random $(DIFFERENTIAL) --count 200
	$(PY) tools/milp_differential.py check $(DIFFERENTIAL)

# The extension built with AddressSanitizer and UndefinedBehaviorSanitizer, staged beside a
# copy of the Python package and run under the sanitizer runtime.
test-asan: install
	$(VENV)/bin/cmake -S . -B $(ASAN_DIR) -G Ninja -DKB_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
	  -DPython_EXECUTABLE=$(abspath $(PY)) >/dev/null
	$(VENV)/bin/cmake --build $(ASAN_DIR)
	rm -rf $(ASAN_DIR)/stage && mkdir -p $(ASAN_DIR)/stage
	cp -r python/quorvant $(ASAN_DIR)/stage/
	cp $(ASAN_DIR)/knowledge_base*.so $(ASAN_DIR)/stage/quorvant/vellix/
	cp $(ASAN_DIR)/_program*.so $(ASAN_DIR)/stage/quorvant/vellix/milp/
	cd tests && PYTHONPATH=$(abspath $(ASAN_DIR)/stage) PYTHONMALLOC=malloc \
	  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  LD_PRELOAD="$$(g++ -print-file-name=libasan.so) $$(g++ -print-file-name=libubsan.so)" \
	  ../$(PY) -m pytest -p no:cacheprovider

format: $(VENV)/.tools
	$(PY) -m pip install --quiet clang-format ruff
	$(VENV)/bin/clang-format -i $$(find cpp -name '*.cpp' -o -name '*.hpp')
	$(VENV)/bin/ruff format python tests examples bench

clean:
	rm -rf build $(VENV)
