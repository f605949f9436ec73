# A thin layer over CMake. `make run` builds and starts the program in a folder of its own for
# label files (LABELS, labels/ by default); `make test` builds and runs every test. Both first
# install the Debian packages they need (as root), or say which.

BUILD      ?= build
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX     ?= /usr/local
CMAKE_ARGS ?=
# Where `make run` starts the program: its label files and LPT1.PRN land there, never among
# the sources. Ignored by git.
LABELS     ?= labels

RUN_PACKAGES  := g++ make cmake pkg-config libncurses-dev libcups2-dev libcsv-dev libicu-dev iso-codes
# Workbooks read directly by the import (.xlsx and .ods with libzip and expat, .xls with libfreexl).
RUN_PACKAGES  += libzip-dev libfreexl-dev libexpat1-dev
# The emulated printer (tagwell-render, the pdf: and cups-pdf: ports).
RUN_PACKAGES  += libcairo2-dev libfontconfig-dev libfreetype-dev fonts-dejavu-core libexpat1-dev zlib1g-dev glabels-data
# The Debian package and its checks: `make package`, and the end of `make test`. The unit tests
# run at the end of the package's build, with GoogleTest (and libvterm for the end-to-end tests'
# build beside them); the unit tests and the autopkgtest read the PDF files with poppler-utils.
PACKAGE_PACKAGES := $(RUN_PACKAGES) debhelper dpkg-dev fakeroot lintian mandoc bash-completion \
                    libgtest-dev libgmock-dev libvterm-dev poppler-utils
TEST_PACKAGES := $(RUN_PACKAGES) googletest libgtest-dev libgmock-dev libvterm-dev libbenchmark-dev \
                 clang-14 libclang-rt-14-dev valgrind util-linux mount cups-daemon cups-client \
                 libreadline-dev strace bash locales tmux ncurses-base $(PACKAGE_PACKAGES)
# Independent readers of the emulated printer's PDF files.
TEST_PACKAGES += poppler-utils
# Thermal label printers end to end in the tests' own CUPS server: the Dymo LabelWriter's own
# driver (raster2dymolw), the Brother QL driver (run by foomatic-rip, which cups-filters holds,
# through Ghostscript), both fed by the PDF-to-raster filters of cups-filters-core-drivers, and
# CUPS' own Zebra driver (rastertolabel of cups, its PPD made by ppdc of cups-ppdc). Not
# foomatic-filters: it conflicts with cups-filters.
TEST_PACKAGES += printer-driver-dymo printer-driver-ptouch cups cups-filters cups-filters-core-drivers cups-ppdc \
                 ghostscript
# The data set the countries' postal formats are generated from comes from the npm registry.
TEST_PACKAGES += nodejs
ADDRESS_FORMATS := tools/address-formats/node_modules/.package-lock.json

.PHONY: run test build deps-run deps-test deps-package unit-sanitized fuzz-smoke bench bench-installed install package \
        package-check clean

run: deps-run
	cmake -S . -B $(BUILD)/app -DTAGWELL_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build $(BUILD)/app --target tagwell tagwell-render -j $(JOBS)
	@mkdir -p "$(LABELS)"
	@echo "Starting TAGWELL in $(abspath $(LABELS)) (labels and LPT1.PRN are kept there)"
	cd "$(LABELS)" && "$(abspath $(BUILD))/app/tagwell"

build: deps-test
	cmake -S . -B $(BUILD)/test -DTAGWELL_WERROR=ON $(CMAKE_ARGS)
	cmake --build $(BUILD)/test -j $(JOBS)

# Every test: unit, integration (those that start a CUPS server or the drawing helper) and
# end-to-end, then the unit and integration tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then a short run of each fuzz target, then the Debian package
# and its checks. The last line says what ran; make stops at the first part that fails.
test: build
	ctest --test-dir $(BUILD)/test --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory unit-sanitized
	$(MAKE) --no-print-directory fuzz-smoke
	$(MAKE) --no-print-directory package-check
	@echo "make test passed: unit, integration and end-to-end tests; unit and integration tests under ASan/UBSan;" \
	  "$$(ls tests/fuzz/fuzz_*.cpp | wc -l) fuzz targets for 15 s each; the Debian package, lintian --pedantic" \
	  "and mandoc -Tlint without an error or a warning, the package's files checked as installed"

unit-sanitized: deps-test
	cmake -S . -B $(BUILD)/sanitize -DTAGWELL_WERROR=ON -DTAGWELL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_ARGS)
	cmake --build $(BUILD)/sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(BUILD)/sanitize --output-on-failure -j $(JOBS) -L '^(unit|integration)$$'

fuzz-smoke: deps-test
	CXX=clang++-14 cmake -S . -B $(BUILD)/fuzz -DTAGWELL_FUZZ=ON -DTAGWELL_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build $(BUILD)/fuzz -j $(JOBS)
	tools/fuzz-smoke $(BUILD)/fuzz

bench: deps-test
	cmake -S . -B $(BUILD)/bench -DTAGWELL_BENCH=ON -DTAGWELL_TESTS=OFF -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS)
	cmake --build $(BUILD)/bench -j $(JOBS)
	tools/run-benchmarks $(BUILD)/bench

# The start-up and memory figures on the tagwell the Debian package installs.
bench-installed: package
	cmake -S . -B $(BUILD)/bench -DTAGWELL_BENCH=ON -DTAGWELL_TESTS=OFF -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS)
	cmake --build $(BUILD)/bench -j $(JOBS)
	tools/bench-installed $(BUILD)/package $(BUILD)/bench

install: deps-run
	cmake -S . -B $(BUILD)/app -DTAGWELL_TESTS=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_ARGS)
	cmake --build $(BUILD)/app --target tagwell tagwell-render -j $(JOBS)
	cmake --install $(BUILD)/app --prefix $(PREFIX)

# The Debian package, built with debhelper from a copy of the tree: the .deb and its
# -dbgsym .ddeb land in $(BUILD)/package.
package: deps-package
	DEB_BUILD_OPTIONS="parallel=$(JOBS)" tools/build-package $(BUILD)/package

# The package as Debian would judge it, its files as they install (shared libraries, the bash
# completion, the documents' links), and the manual pages as mandoc reads them.
package-check: package
	lintian --pedantic --fail-on error,warning $(BUILD)/package/*.deb
	tools/check-package $(BUILD)/package
	@report=$$(mandoc -Tlint doc/*.1 2>&1); if [ -n "$$report" ]; then echo "$$report"; exit 1; fi

deps-package:
	@tools/need-packages $(PACKAGE_PACKAGES)

deps-run:
	@tools/need-packages $(RUN_PACKAGES)

deps-test: $(ADDRESS_FORMATS)
	@tools/need-packages $(TEST_PACKAGES)

# The OpenCage address-formatting templates, which tools/postal-formats turns into the countries'
# postal formats and their test checks the committed table against: the npm package at the
# version package-lock.json names, installed again when the lock changes. npm comes with the
# nodejs of nodejs.org's own packages, or as Debian's npm package beside Debian's nodejs.
$(ADDRESS_FORMATS): tools/address-formats/package.json tools/address-formats/package-lock.json
	@tools/need-packages nodejs
	@command -v npm >/dev/null || tools/need-packages npm
	npm ci --prefix tools/address-formats --ignore-scripts --no-audit --no-fund

clean:
	rm -rf $(BUILD)
